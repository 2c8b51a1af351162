// capture_music.h: the soundtrack of a capture, played as the show plays it.
//
// The music player is the show's own, over a virtual sound device whose
// play cursor moves by exactly one frame's worth of sound per frame of the
// fixed-step clock. The song is pre-rendered through the player's
// pre-render path while the show builds, so a frame takes as long as its
// pictures need; the service passes then run once per frame, right where the show asks
// for the position, so the order step heard at each frame is exactly what
// a realtime run at that frame rate hears. Every byte the device plays is
// handed on; those of the kept span of sample frames go to the sink.
//
//     CaptureMusic music(60, 0, kNoEnd, [&](const uint8_t* b, size_t n) { wav.append(b, n); });
//     music.startPreRender(true);                 // progress on stderr
//     options.startMusic = [&] { music.start(); };
//     options.position = [&] { return music.endOfFrame(); };
//     runShow(options);
//     music.finish();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "music/music_player.h"
#include "platform/virtual/virtual_sound_device.h"
#include "platform/api/thread.h"

class CaptureMusic {
 public:
  using Sink = std::function<void(const std::uint8_t* bytes, std::size_t size)>;
  static constexpr std::uint64_t kNoEnd = ~std::uint64_t{0};
  // One order step past the show's last, so the sound never runs out
  // before the pictures do.
  static constexpr std::uint32_t kPreRenderEndOrder = 33;

  // Sample frames in [keepFrom, keepTo) reach the sink.
  CaptureMusic(int framesPerSecond, std::uint64_t keepFrom, std::uint64_t keepTo, Sink sink);
  ~CaptureMusic();

  // Starts rendering the song into the player's store, on a thread of its
  // own as the music always runs, while the show builds; with progress, a
  // bar on standard error. A capture that ends after `seconds` needs only
  // the order steps played by then (the lead included); a negative value
  // renders the whole song.
  void startPreRender(bool progress, double seconds = -1.0);
  // Starts playback, where the show would start its player, once the
  // pre-render has ended.
  void start();
  // After the frame has ended: the device plays one more frame of sound,
  // a service pass follows, and the order step being heard is returned.
  int endOfFrame();
  // Stops the sound; it has played to the end of the last frame ended.
  void finish();

  // The first sample frame of frame n: n * 44,100 / fps, rounded down.
  static std::uint64_t sampleFrameOf(std::uint64_t frame, int framesPerSecond);
  // When the order step is first heard, in seconds after start.
  double secondsToOrderStep(int step) const;
  bool songLoaded() const { return player_->songLoaded(); }

 private:
  void finishPreRender();
  void playTo(std::uint64_t sampleFrame);
  void deliver(const std::uint8_t* bytes, std::uint32_t size);

  int framesPerSecond_;
  std::uint64_t keepFrom_, keepTo_;
  Sink sink_;
  std::uint64_t delivered_ = 0;  // sample frames the device has played
  std::uint64_t played_ = 0;     // sample frames asked of the device
  std::uint64_t frames_ = 0;     // frames ended since start
  platform::VirtualSoundDevice* device_ = nullptr;  // owned by the player
  std::unique_ptr<MusicPlayer> player_;
  platform::Thread preRenderer_;
};
