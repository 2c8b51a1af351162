// sound_streamer.h: renders the song into the looping sound buffer, one
// second ahead of the play cursor, on a streaming thread.
//
//     auto streamer = SoundStreamer::create(window, synth);
//     streamer->play(song, 0);          // starts the thread
//     streamer->ticksHeard();           // from any thread
//     streamer->stop();
//
// Every 20 ms a service pass reads the play cursor, adds the bytes played
// since the last pass to the bytes due and renders as many whole ticks as
// are due (sequencer tick, synth block, 16-bit conversion) at the write
// offset. The first pass is due the full lead of one second, so the
// writing stays that far ahead of the playing. Where the device counts the
// bytes it played, a cursor that went round the ring more than once
// between two passes counts in full: the pass renders what was played and
// the music goes on from where the listener is. Ticks heard is the number
// of ticks rendered less the lead, the tick the listener hears now.
//
// Alternatively `preRender` renders a range of order steps into memory
// first (showing its progress on a window the caller gives, if any) and
// playback copies the stored blocks.
//
// Without a sound device the streamer plays into a silent device whose
// cursor moves with the clock, so the show still follows the music.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "music/sequencer.h"
#include "platform/api/progress_window.h"
#include "platform/api/sound_device.h"
#include "platform/api/thread.h"

class Synth;
struct Song;

class SoundStreamer {
 public:
  static constexpr std::uint32_t kBufferBytes = 352800;  // two seconds
  // The lead of the writing over the playing.
  static constexpr int kLatencyMilliseconds = 1000;
  // The streaming thread's pause between service passes.
  static constexpr int kPassMilliseconds = 20;
  // The tempo, and with it the block size, until a song sets its own.
  static constexpr int kStartTempo = 100;
  // preRender stores its blocks in chunks of this many.
  static constexpr int kBlocksPerChunk = 100;
  // preRender updates the progress title every this many blocks.
  static constexpr int kProgressInterval = 70;
  // The most whole laps of the ring one pass catches up with (a minute of
  // sound, rendered in well under a second); after a longer hold-up the
  // music stays behind by the rest.
  static constexpr std::uint64_t kMaxLapsCaughtUp = 30;

  // Opens the sound device for the show's window (which may be null; see
  // platform::openSoundDevice), showing its failure messages.
  static std::unique_ptr<SoundStreamer> create(void* window, Synth& synth);
  SoundStreamer(Synth& synth, std::unique_ptr<platform::SoundDevice> device);
  ~SoundStreamer();

  enum class Streaming { Thread, Manual };
  // Plays from the order step; Manual leaves the service passes to the
  // caller instead of the thread.
  void play(const Song& song, std::uint32_t startOrder, Streaming streaming = Streaming::Thread);
  void stop();
  void preRender(const Song& song, std::uint32_t startOrder, std::uint32_t endOrder, platform::ProgressWindow* window,
                 std::uint32_t maxBlocks);
  void servicePass();
  void setLatency(int milliseconds);

  std::uint32_t ticksHeard() const { return ticksHeard_.load(); }
  const Sequencer& sequencer() const { return sequencer_; }
  platform::SoundDevice& device() { return *device_; }
  std::uint32_t preRenderedBlocks() const { return blockCount_; }
  // The progress title as last set by preRender.
  const char* progressTitle() const { return progressTitle_; }

 private:
  void streamLoop();
  std::uint32_t advanceSinceLastPass(std::uint32_t cursor, std::optional<std::uint64_t> played) const;
  void writeTick(const std::int16_t* samples, std::uint32_t bytes, bool* locked);
  void publishTicksHeard(std::uint32_t tick);
  std::int16_t* storedBlock(std::uint32_t index);
  // Sizes the render buffers to the sequencer's block after a tempo is set.
  void fitBlock();

  Synth& synth_;
  std::unique_ptr<platform::SoundDevice> device_;
  Sequencer sequencer_;
  const Song* song_ = nullptr;

  bool restart_ = true;
  bool sequencerRunning_ = false;
  std::uint32_t writeOffset_ = 0;
  std::uint32_t lastPlayCursor_ = 0;
  std::optional<std::uint64_t> lastPlayed_;
  std::uint32_t bufferSize_ = 0;
  std::uint32_t bytesDue_ = 0;
  std::int32_t latency_ = 0;
  std::int32_t latencyBytes_ = 0;

  std::atomic<bool> stop_{false};
  std::atomic<std::uint32_t> ticksHeard_{0};
  std::mutex busy_;
  platform::Thread thread_;

  bool preRendered_ = false;
  std::vector<std::vector<std::int16_t>> chunks_;
  std::uint32_t blockCount_ = 0;
  std::uint32_t readIndex_ = 0;
  int storedSamplesPerTick_ = 0;
  char progressTitle_[64] = "";

  // One block: a tick of the current tempo (661 samples at 125).
  std::vector<float> left_, right_;
  std::vector<std::int16_t> pcm_;
};
