/*
 * Moves a cursor round a ring of bytes and hands what it passes to the sink, with no audio
 * hardware involved. Playback calls share one State under its mutex, and its advance() does the
 * moving; advanceTo() and a clocked playCursor() work out how far to go. Nothing is played before
 * play().
 */
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/virtual/virtual_sound_device.h"

namespace platform {

struct VirtualSoundDevice::State {
  // Held from lock() to unlock() too, so the sink never sees half-written
  // bytes even when a test lets the cursor run into the written range.
  std::mutex mutex;
  std::vector<std::uint8_t> buffer;
  std::uint32_t cursor = 0;
  bool playing = false;
  bool lockFails = false;
  // Keeps growing across wraps, unlike cursor, so advanceTo() can compare it with a target.
  std::uint64_t played = 0;
  double clockStart = 0.0;
  Sink sink;
  Clock clock;

  void advance(std::uint32_t bytes) {
    if (!playing) return;
    const std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    played += bytes;
    while (bytes > 0) {
      // Stops at the ring's end, so a wrap takes two sink calls: with size 8, cursor 6 and 5
      // bytes, the sink gets 2, then 3, and the cursor ends at 3.
      const std::uint32_t chunk = std::min(bytes, size - cursor);
      if (sink) sink(buffer.data() + cursor, chunk);
      cursor = (cursor + chunk) % size;
      bytes -= chunk;
    }
  }

  void advanceTo(double seconds) {
    // Dropping the part frame first keeps the target on a frame boundary; a target already passed
    // plays nothing.
    const auto frames = static_cast<std::uint64_t>(std::max(0.0, seconds) * kSoundRate);
    const std::uint64_t target = frames * kSoundFrameBytes;
    while (playing && played < target) {
      advance(static_cast<std::uint32_t>(std::min<std::uint64_t>(target - played, buffer.size())));
    }
  }
};

VirtualSoundDevice::VirtualSoundDevice(std::uint32_t bufferBytes, Sink sink, Clock clock)
    : state_(std::make_unique<State>()), size_(bufferBytes) {
  state_->buffer.assign(bufferBytes, 0);
  state_->sink = std::move(sink);
  state_->clock = std::move(clock);
}

VirtualSoundDevice::~VirtualSoundDevice() = default;

void VirtualSoundDevice::advance(std::uint32_t bytes) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->advance(bytes);
}

void VirtualSoundDevice::advanceTo(double seconds) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->advanceTo(seconds);
}

void VirtualSoundDevice::setLockFails(bool fails) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->lockFails = fails;
}

std::optional<std::uint64_t> VirtualSoundDevice::playedBytes() const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  return state_->played;
}

std::uint32_t VirtualSoundDevice::playCursor() {
  std::lock_guard<std::mutex> hold(state_->mutex);
  if (state_->clock && state_->playing) state_->advanceTo(state_->clock() - state_->clockStart);
  return state_->cursor;
}

bool VirtualSoundDevice::setPosition(std::uint32_t byte) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->cursor = byte % size_;
  return true;
}

bool VirtualSoundDevice::play() {
  std::lock_guard<std::mutex> hold(state_->mutex);
  // A repeated play() keeps the count and clock origin; a restart resets both but leaves the
  // cursor in place.
  if (!state_->playing) {
    state_->playing = true;
    state_->played = 0;
    if (state_->clock) state_->clockStart = state_->clock();
  }
  return true;
}

void VirtualSoundDevice::stop() {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->playing = false;
}

bool VirtualSoundDevice::lock(std::uint32_t offset, std::uint32_t bytes, SoundLock* lock) {
  state_->mutex.lock();
  // Failure releases the mutex here, so unlock() may follow only a successful lock().
  if (state_->lockFails || bytes > size_) {
    state_->mutex.unlock();
    return false;
  }
  *lock = ringParts(state_->buffer.data(), size_, offset, bytes);
  return true;
}

void VirtualSoundDevice::unlock(const SoundLock&) { state_->mutex.unlock(); }

}  // namespace platform
