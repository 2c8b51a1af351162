// sound_device.h: one looping output buffer with a play cursor.
//
// The music writes 16-bit stereo frames at 44,100 Hz into a ring buffer a
// second ahead of where the device plays:
//
//     std::unique_ptr<platform::SoundDevice> dev;
//     platform::SoundOpenResult r = platform::openSoundDevice(352800, window, &dev);
//     dev->setPosition(0);
//     dev->play();                               // loops until stop()
//     platform::SoundLock lock;
//     if (dev->lock(offset, bytes, &lock)) {     // one or two parts
//       memcpy(lock.part[0], src, lock.size[0]);
//       memcpy(lock.part[1], src + lock.size[0], lock.size[1]);
//       dev->unlock(lock);
//     }
//     std::uint32_t cursor = dev->playCursor();  // byte being played
//     std::optional<std::uint64_t> played = dev->playedBytes();  // since play()
//
// The SDL backend feeds SDL's audio callback from the buffer and moves the
// play cursor by what the callback took; on Windows the ring is a
// DirectSound 8 buffer and the cursor its own; in a browser Web Audio
// plays it on the audio context's clock. The virtual sound device
// (virtual/virtual_sound_device.h) moves the cursor when it is told to (or
// by a clock it reads) and hands every played byte to a sink, so tests and
// capture tools hear exactly what a listener would.
// Every operation may be called from the streaming thread while another
// thread stops or advances the device.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

constexpr int kSoundRate = 44100;
constexpr int kSoundChannels = 2;
constexpr int kSoundFrameBytes = 4;  // signed 16-bit little-endian, L then R
constexpr int kSoundBytesPerSecond = kSoundRate * kSoundFrameBytes;

// A locked byte range of the ring: part 1 is empty unless the range wraps.
struct SoundLock {
  std::uint8_t* part[2] = {nullptr, nullptr};
  std::uint32_t size[2] = {0, 0};
};

// The parts of a ring of `size` bytes at `ring` that `bytes` (at most
// `size`) from `offset` on cover: the backends that keep the ring in
// memory of their own lock through it.
inline SoundLock ringParts(std::uint8_t* ring, std::uint32_t size, std::uint32_t offset,
                           std::uint32_t bytes) {
  offset %= size;
  const std::uint32_t first = bytes < size - offset ? bytes : size - offset;
  SoundLock lock;
  lock.part[0] = ring + offset;
  lock.size[0] = first;
  if (first < bytes) {
    lock.part[1] = ring;
    lock.size[1] = bytes - first;
  }
  return lock;
}

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;

  virtual std::uint32_t bufferSize() const = 0;
  virtual std::uint32_t playCursor() = 0;
  // The bytes played since play() began, where the device counts them: the
  // cursor alone cannot tell a move of more than the ring's length from a
  // shorter one (the writer held up longer than the ring lasts). None where
  // only the cursor is known (DirectSound's buffer).
  virtual std::optional<std::uint64_t> playedBytes() const { return std::nullopt; }
  virtual bool setPosition(std::uint32_t byte) = 0;
  // Starts looping playback.
  virtual bool play() = 0;
  virtual void stop() = 0;
  // bytes must not exceed the buffer size.
  virtual bool lock(std::uint32_t offset, std::uint32_t bytes, SoundLock* lock) = 0;
  virtual void unlock(const SoundLock& lock) = 0;
};

// Which step of opening the output failed, if any: the device, the claim
// on it for the show's window (Windows only), or the buffer.
enum class SoundOpenResult { Ok, NoDevice, NoCooperation, NoBuffer };

// Opens the default output with a ring of bufferBytes (SDL audio on Linux,
// a DirectSound 8 looping secondary buffer on Windows). The output may
// belong to the show's window (nativeWindow(), or null for none): on
// Windows its priority is claimed for it, else for the desktop. With a
// failure a backend may still hand over a silent device of its own (the
// browser's, whose cursor follows the page's clock), which the caller then
// plays into instead of one on the steady clock.
SoundOpenResult openSoundDevice(std::uint32_t bufferBytes, void* window, std::unique_ptr<SoundDevice>* device);

}  // namespace platform
