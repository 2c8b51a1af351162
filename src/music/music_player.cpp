/*
 * Builds a synth and song from a block, hands the synth to a streamer and reports playback as
 * order steps. Both create overloads load first, because the streamer is constructed on the synth,
 * and pre-render last. Then start chooses threaded or frame-loop streaming.
 */
#include "music/music_player.h"

#include <chrono>
#include <cstdio>

#include "music/song_loader.h"
#include "platform/api/thread.h"

namespace {
constexpr std::chrono::milliseconds kStartWait{100};
}  // namespace

void MusicPlayer::loadBlock(const std::uint8_t* block, std::size_t size) {
  synth_ = std::make_unique<Synth>();
  SongLoad loaded = loadSong(*synth_, block, size);
  songLoaded_ = loaded.song != nullptr;
  if (songLoaded_) {
    song_ = std::move(loaded.song);
    return;
  }
  std::fprintf(stderr, "ormel: the song block cannot be played (%s); the music stays silent\n", loaded.error.c_str());
  // A part-loaded synth may hold anything: start again from the defaults.
  synth_ = std::make_unique<Synth>();
  // Keeps song_ non-null, as finishCreate, start and position dereference it unchecked.
  song_ = std::make_unique<Song>();
}

void MusicPlayer::finishCreate(bool preRender) {
  if (!preRender) return;
  auto window = platform::ProgressWindow::open("PRGESS", "Progress", 300, 50);
  streamer_->preRender(*song_, 0, kPreRenderEndOrder, window.get(), kPreRenderMaxBlocks);
}

std::unique_ptr<MusicPlayer> MusicPlayer::create(const std::uint8_t* block, std::size_t size, void* window,
                                                 bool preRender) {
  std::unique_ptr<MusicPlayer> player(new MusicPlayer());
  player->loadBlock(block, size);
  player->streamer_ = SoundStreamer::create(window, *player->synth_);
  player->finishCreate(preRender);
  return player;
}

std::unique_ptr<MusicPlayer> MusicPlayer::create(const std::uint8_t* block, std::size_t size,
                                                 std::unique_ptr<platform::SoundDevice> device, bool preRender) {
  std::unique_ptr<MusicPlayer> player(new MusicPlayer());
  player->loadBlock(block, size);
  player->streamer_ = std::make_unique<SoundStreamer>(*player->synth_, std::move(device));
  player->finishCreate(preRender);
  return player;
}

// The clock starts at construction, before loading, so 70 ms of loading and pre-rendering leaves
// about 30 ms to wait.
void MusicPlayer::start() {
  while (std::chrono::steady_clock::now() - created_ < kStartWait) platform::sleepMilliseconds(1);
  if (platform::threadsAvailable()) {
    streamer_->play(*song_, 0);
    return;
  }
  // No streaming thread: the frame loop does its service passes, the
  // first of which, as the thread's would, comes at once.
  streamer_->play(*song_, 0, SoundStreamer::Streaming::Manual);
  // Until this is set, serviceFromFrameLoop does nothing.
  manualStreaming_ = true;
  serviceFromFrameLoop();
}

void MusicPlayer::serviceFromFrameLoop() {
  if (manualStreaming_ && streamer_) streamer_->servicePass();
}

std::uint32_t MusicPlayer::position() const {
  // The quotient is truncated: at 6 ticks per step, ticks 0 to 5 give 0 and tick 6 gives 1. After
  // destroy the result is 0.
  return streamer_ ? streamer_->ticksHeard() / song_->ticksPerStep : 0;
}

// The destructor repeats this after an explicit call, finding only null pointers.
void MusicPlayer::destroy() {
  manualStreaming_ = false;
  if (streamer_) streamer_->stop();
  // Released before the synth and song it was given by reference.
  streamer_.reset();
  synth_.reset();
  song_.reset();
}
