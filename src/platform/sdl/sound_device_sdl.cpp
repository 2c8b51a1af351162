/*
 * Plays 16-bit sound from a ring buffer that SDL's audio thread reads through a callback.
 * openSoundDevice makes the device and opens it paused; play lets the callback copy from the ring
 * at the play cursor, and lock and unlock bracket writes to the ring. The cursor, the byte count
 * and the playing flag are atomics because the callback uses them on its own thread, while the
 * ring's bytes rely on SDL's device lock.
 */
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/api/sound_device.h"

namespace platform {

namespace {

// Counted in sample frames, not bytes: one callback asks for 1024 * kSoundChannels * 2 bytes.
constexpr Uint16 kCallbackFrames = 1024;

// SDL pulls sound from its own thread; the ring is read there at the play
// cursor while the streaming thread writes a second ahead of it.
class SdlSoundDevice : public SoundDevice {
 public:
  explicit SdlSoundDevice(std::uint32_t bufferBytes) : buffer_(bufferBytes, 0) {}

  // The device is closed before the members go, since the callback still reads buffer_ until then.
  // device_ is 0 when opening failed.
  ~SdlSoundDevice() override {
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  SoundOpenResult open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SoundOpenResult::NoDevice;
    SDL_AudioSpec want{};
    want.freq = kSoundRate;
    want.format = AUDIO_S16LSB;
    want.channels = kSoundChannels;
    want.samples = kCallbackFrames;
    want.callback = &SdlSoundDevice::feed;
    want.userdata = this;
    SDL_AudioSpec have{};
    // With no allowed changes (the last 0), SDL converts to the hardware's format itself, so fill
    // can copy the ring's bytes unchanged.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    return device_ ? SoundOpenResult::Ok : SoundOpenResult::NoBuffer;
  }

  std::uint32_t bufferSize() const override { return static_cast<std::uint32_t>(buffer_.size()); }
  std::uint32_t playCursor() override { return cursor_.load(); }
  std::optional<std::uint64_t> playedBytes() const override { return played_.load(); }
  bool setPosition(std::uint32_t byte) override {
    // The remainder keeps the cursor below the ring's size, which fill needs for size - cursor; a
    // position equal to the size becomes 0.
    cursor_.store(byte % bufferSize());
    return true;
  }
  bool play() override {
    // The count restarts only from a stop; play on a device already playing keeps it. It is
    // cleared before the flag is set, so no bytes of the new run are lost.
    if (!playing_.load()) played_.store(0);
    playing_.store(true);
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  void stop() override {
    playing_.store(false);
    SDL_PauseAudioDevice(device_, 1);
  }
  // Writing holds off the callback: the first pass writes right at the
  // play cursor, where SDL may be reading.
  bool lock(std::uint32_t offset, std::uint32_t bytes, SoundLock* lock) override {
    const std::uint32_t size = bufferSize();
    // Refused before the device is locked, so only a true result calls for unlock.
    if (bytes > size) return false;
    SDL_LockAudioDevice(device_);
    *lock = ringParts(buffer_.data(), size, offset, bytes);
    return true;
  }
  void unlock(const SoundLock&) override { SDL_UnlockAudioDevice(device_); }

 private:
  static void SDLCALL feed(void* self, Uint8* stream, int length) {
    static_cast<SdlSoundDevice*>(self)->fill(stream, static_cast<std::uint32_t>(length));
  }

  void fill(Uint8* out, std::uint32_t length) {
    if (!playing_.load()) {
      // SDL expects the whole stream to be written, so a stopped device hands over zeros; cursor
      // and count stay put.
      std::memset(out, 0, length);
      return;
    }
    const std::uint32_t size = bufferSize();
    std::uint32_t cursor = cursor_.load();
    played_.fetch_add(length);
    // Each pass stops at the ring's end. With a ring of 10000 bytes, the cursor at 9000 and 4096
    // wanted, it copies 1000, wraps to 0, copies 3096 and leaves the cursor at 3096.
    while (length > 0) {
      const std::uint32_t chunk = std::min(length, size - cursor);
      std::memcpy(out, buffer_.data() + cursor, chunk);
      out += chunk;
      length -= chunk;
      cursor = (cursor + chunk) % size;
    }
    cursor_.store(cursor);
  }

  std::vector<std::uint8_t> buffer_;
  std::atomic<std::uint32_t> cursor_{0};
  std::atomic<std::uint64_t> played_{0};
  std::atomic<bool> playing_{false};
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

// SDL's output belongs to no window.
SoundOpenResult openSoundDevice(std::uint32_t bufferBytes, void*, std::unique_ptr<SoundDevice>* device) {
  auto sdl = std::make_unique<SdlSoundDevice>(bufferBytes);
  const SoundOpenResult result = sdl->open();
  // On failure the caller's pointer is left untouched and the new object is destroyed on return.
  if (result == SoundOpenResult::Ok) *device = std::move(sdl);
  return result;
}

}  // namespace platform
