/*
 * Plays 16-bit PCM through the default DirectSound device, with a looping buffer that the caller
 * fills as a ring. openSoundDevice hands out a device only once every step of opening has
 * succeeded, so the other methods use the buffer without checking it for null. A writer locks a
 * range, fills the one or two parts it gets and unlocks them, while playCursor tells how far
 * playback has come.
 */
#include <windows.h>
#include <mmsystem.h>  // WAVEFORMATEX
#include <dsound.h>

#include "platform/api/sound_device.h"

namespace platform {

namespace {

// DirectSound 8 keeps the ring itself: a looping secondary buffer whose
// play cursor the hardware (or the mixer) moves, locked in one or two
// parts when a range wraps its end.
class DirectSoundDevice : public SoundDevice {
 public:
  ~DirectSoundDevice() override {
    // Opening can stop halfway, so either pointer may be null here. The buffer goes before the
    // device that created it.
    if (buffer_) {
      buffer_->Stop();
      buffer_->Release();
    }
    if (sound_) sound_->Release();
  }

  SoundOpenResult open(std::uint32_t bufferBytes, HWND window) {
    if (FAILED(DirectSoundCreate8(nullptr, &sound_, nullptr))) {
      sound_ = nullptr;
      return SoundOpenResult::NoDevice;
    }
    // The priority level belongs to a window: the show's when there is one.
    HWND owner = window ? window : GetDesktopWindow();
    // On failure sound_ stays set, and the destructor releases it.
    if (FAILED(sound_->SetCooperativeLevel(owner, DSSCL_PRIORITY))) return SoundOpenResult::NoCooperation;

    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = kSoundChannels;
    format.nSamplesPerSec = kSoundRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = kSoundFrameBytes;
    format.nAvgBytesPerSec = kSoundBytesPerSecond;
    DSBUFFERDESC description{};
    description.dwSize = sizeof description;
    // Global focus keeps the sound audible when another window is in front; the other flag asks
    // for a more accurate play cursor.
    description.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
    description.dwBufferBytes = bufferBytes;
    description.lpwfxFormat = &format;
    if (FAILED(sound_->CreateSoundBuffer(&description, &buffer_, nullptr))) {
      buffer_ = nullptr;
      return SoundOpenResult::NoBuffer;
    }
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    // The ring's real size, which lock() wraps and checks against; the requested size stands in if
    // the buffer cannot report its own.
    size_ = SUCCEEDED(buffer_->GetCaps(&caps)) ? caps.dwBufferBytes : bufferBytes;
    return SoundOpenResult::Ok;
  }

  std::uint32_t bufferSize() const override { return size_; }

  std::uint32_t playCursor() override {
    DWORD play = 0, write = 0;
    // A failed query gives 0, which a caller cannot tell from a cursor at the start of the ring.
    if (FAILED(buffer_->GetCurrentPosition(&play, &write))) return 0;
    return play;
  }

  bool setPosition(std::uint32_t byte) override { return SUCCEEDED(buffer_->SetCurrentPosition(byte)); }
  bool play() override { return SUCCEEDED(buffer_->Play(0, 0, DSBPLAY_LOOPING)); }
  void stop() override { buffer_->Stop(); }

  bool lock(std::uint32_t offset, std::uint32_t bytes, SoundLock* lock) override {
    // A range longer than the ring would overlap itself.
    if (bytes > size_) return false;
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstSize = 0, secondSize = 0;
    // The offset may run past the end of the ring. With a ring of 1000 bytes, offset 1900 and 300
    // bytes, the lock starts at 900: the first part holds 100 bytes and the second the other 200,
    // from the ring's start.
    HRESULT result = buffer_->Lock(offset % size_, bytes, &first, &firstSize, &second, &secondSize, 0);
    // A buffer whose memory the system took back is restored once.
    if (result == DSERR_BUFFERLOST && SUCCEEDED(buffer_->Restore()))
      result = buffer_->Lock(offset % size_, bytes, &first, &firstSize, &second, &secondSize, 0);
    if (FAILED(result)) return false;
    *lock = SoundLock{};
    lock->part[0] = static_cast<std::uint8_t*>(first);
    lock->size[0] = firstSize;
    lock->part[1] = static_cast<std::uint8_t*>(second);
    // A range that does not wrap has no second part, so its size is 0.
    lock->size[1] = second ? secondSize : 0;
    return true;
  }

  void unlock(const SoundLock& lock) override {
    // Takes the same pointers that lock() gave out, and reports both parts as written in full.
    buffer_->Unlock(lock.part[0], lock.size[0], lock.part[1], lock.size[1]);
  }

 private:
  IDirectSound8* sound_ = nullptr;
  IDirectSoundBuffer* buffer_ = nullptr;
  std::uint32_t size_ = 0;
};

}  // namespace

SoundOpenResult openSoundDevice(std::uint32_t bufferBytes, void* window, std::unique_ptr<SoundDevice>* device) {
  auto directSound = std::make_unique<DirectSoundDevice>();
  const SoundOpenResult result = directSound->open(bufferBytes, static_cast<HWND>(window));
  // On failure *device is left as it was, and whatever had been opened is released when
  // directSound goes out of scope.
  if (result == SoundOpenResult::Ok) *device = std::move(directSound);
  return result;
}

}  // namespace platform
