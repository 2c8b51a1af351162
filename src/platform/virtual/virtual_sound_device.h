// virtual_sound_device.h: a sound device that plays when it is told to.
//
// Tests, the capture tool and a scripted run in the browser hear exactly
// what a listener would: every byte the cursor passes goes to the sink.
// The cursor moves by advance() and advanceTo(), or, with a clock, to
// where that clock says playback has got to whenever it is read (the
// music's silent stand-in when no output can be opened).
//
//     platform::VirtualSoundDevice dev(352800, [](const std::uint8_t* b, std::uint32_t n) { wav.append(b, n); });
//     dev.play();
//     dev.advance(1470 * platform::kSoundFrameBytes);   // one frame at 30 fps
//
// Every operation may be called from the streaming thread while another
// thread advances the device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/api/sound_device.h"

namespace platform {

class VirtualSoundDevice : public SoundDevice {
 public:
  using Sink = std::function<void(const std::uint8_t* bytes, std::uint32_t size)>;
  // Seconds since some fixed origin; read by playCursor when set.
  using Clock = std::function<double()>;

  VirtualSoundDevice(std::uint32_t bufferBytes, Sink sink = {}, Clock clock = {});
  ~VirtualSoundDevice() override;

  // Plays bytes (while playing): hands them to the sink, moves the cursor.
  void advance(std::uint32_t bytes);
  // Plays until `seconds` of sound have passed since play() started.
  void advanceTo(double seconds);
  void setLockFails(bool fails);

  std::uint32_t bufferSize() const override { return size_; }
  std::uint32_t playCursor() override;
  // Bytes played since play() started; with a clock, as far as the last
  // playCursor() moved them.
  std::optional<std::uint64_t> playedBytes() const override;
  bool setPosition(std::uint32_t byte) override;
  bool play() override;
  void stop() override;
  bool lock(std::uint32_t offset, std::uint32_t bytes, SoundLock* lock) override;
  void unlock(const SoundLock& lock) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::uint32_t size_;
};

}  // namespace platform
