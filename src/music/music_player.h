// music_player.h: the soundtrack as the main loop sees it.
//
//     auto music = MusicPlayer::create(block, blockSize, window, false);
//     ...                                     // the rest of start-up
//     music->start();                         // 100 ms after create at the earliest
//     while (music->position() < 32) ...      // order step being heard
//     music->destroy();
//
// The player owns the synth, the song and the streamer. Its position is
// the music clock of the show: the ticks heard divided by the song's ticks
// per order step. When the block cannot be read the reason goes to
// standard error and the player runs an empty song of the usual length,
// so the show keeps its timing in silence.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "music/song.h"
#include "music/sound_streamer.h"
#include "music/synth.h"
#include "platform/api/sound_device.h"

class MusicPlayer {
 public:
  static constexpr std::uint32_t kPreRenderEndOrder = 22;
  static constexpr std::uint32_t kPreRenderMaxBlocks = 16384;

  // The sound output is opened for the window, which may be null.
  static std::unique_ptr<MusicPlayer> create(const std::uint8_t* block, std::size_t size, void* window,
                                             bool preRender);
  // The same over a given sound device (tests, capture tools).
  static std::unique_ptr<MusicPlayer> create(const std::uint8_t* block, std::size_t size,
                                             std::unique_ptr<platform::SoundDevice> device, bool preRender);
  ~MusicPlayer() { destroy(); }

  // Plays the song from its start once 100 ms have passed since create
  // (the sound output's settling time), waiting for what is left of them;
  // start-up work done between create and start shortens the wait.
  void start();
  // Where the platform has no threads, playback streams without its
  // thread and the frame loop calls serviceFromFrameLoop once per frame;
  // elsewhere that does nothing.
  void serviceFromFrameLoop();
  std::uint32_t position() const;
  void destroy();

  bool songLoaded() const { return songLoaded_; }
  SoundStreamer& streamer() { return *streamer_; }
  const Song& song() const { return *song_; }

 private:
  MusicPlayer() = default;
  void loadBlock(const std::uint8_t* block, std::size_t size);
  void finishCreate(bool preRender);

  std::unique_ptr<Synth> synth_;
  std::unique_ptr<Song> song_;
  std::unique_ptr<SoundStreamer> streamer_;
  bool songLoaded_ = false;
  std::chrono::steady_clock::time_point created_ = std::chrono::steady_clock::now();
  bool manualStreaming_ = false;
};
