#include "capture_music.h"

#include <algorithm>

#include "embedded_song.h"
#include "music/sequencer.h"
#include "music/sound_streamer.h"
#include "platform/api/thread.h"
#include "progress_display.h"

CaptureMusic::CaptureMusic(int framesPerSecond, std::uint64_t keepFrom, std::uint64_t keepTo, Sink sink)
    : framesPerSecond_(framesPerSecond), keepFrom_(keepFrom), keepTo_(keepTo), sink_(std::move(sink)) {
  auto device = std::make_unique<platform::VirtualSoundDevice>(
      SoundStreamer::kBufferBytes, [this](const std::uint8_t* bytes, std::uint32_t size) { deliver(bytes, size); });
  device_ = device.get();
  player_ = MusicPlayer::create(embeddedSongData(), embeddedSongSize(), std::move(device), false);
}

CaptureMusic::~CaptureMusic() {
  finishPreRender();
  player_->destroy();
}

void CaptureMusic::startPreRender(bool progress, double seconds) {
  // The device takes the lead ahead of what is heard; one more step covers
  // the tick being played when the capture stops.
  std::uint32_t endOrder = kPreRenderEndOrder;
  if (seconds >= 0.0) {
    const double lead = SoundStreamer::kLatencyMilliseconds / 1000.0;
    const double steps = (seconds + lead) / secondsToOrderStep(1);
    endOrder = std::min(endOrder, static_cast<std::uint32_t>(steps) + 2);
  }
  // A thread of its own starts the synthesizer's random modulators from the
  // same state as the streaming thread of a realtime run.
  preRenderer_.start([this, progress, endOrder] {
    std::unique_ptr<platform::ProgressWindow> bar;
    if (progress) bar = openTerminalPreRenderBar();
    player_->streamer().preRender(player_->song(), 0, endOrder, bar.get(), MusicPlayer::kPreRenderMaxBlocks);
  });
}

void CaptureMusic::finishPreRender() {
  if (preRenderer_.running()) preRenderer_.join();
}

void CaptureMusic::start() {
  finishPreRender();
  player_->streamer().play(player_->song(), 0, SoundStreamer::Streaming::Manual);
  // The streaming thread's first pass comes at once and fills the lead.
  player_->streamer().servicePass();
}

int CaptureMusic::endOfFrame() {
  playTo(sampleFrameOf(++frames_, framesPerSecond_));
  player_->streamer().servicePass();
  return static_cast<int>(player_->position());
}

void CaptureMusic::finish() { player_->streamer().stop(); }

std::uint64_t CaptureMusic::sampleFrameOf(std::uint64_t frame, int framesPerSecond) {
  return frame * platform::kSoundRate / static_cast<std::uint64_t>(framesPerSecond);
}

void CaptureMusic::playTo(std::uint64_t sampleFrame) {
  if (sampleFrame <= played_) return;
  device_->advance(static_cast<std::uint32_t>((sampleFrame - played_) * platform::kSoundFrameBytes));
  played_ = sampleFrame;
}

void CaptureMusic::deliver(const std::uint8_t* bytes, std::uint32_t size) {
  const std::uint64_t first = delivered_;
  const std::uint64_t end = first + size / platform::kSoundFrameBytes;
  delivered_ = end;
  const std::uint64_t from = std::max(first, keepFrom_);
  const std::uint64_t to = std::min(end, keepTo_);
  if (from >= to) return;
  sink_(bytes + (from - first) * platform::kSoundFrameBytes, (to - from) * platform::kSoundFrameBytes);
}

double CaptureMusic::secondsToOrderStep(int step) const {
  // The lead cancels out: ticks heard = ticks written - one second's worth.
  const double tickSeconds = static_cast<double>(samplesPerTick(player_->song().tempo)) / platform::kSoundRate;
  return step * static_cast<double>(player_->song().ticksPerStep) * tickSeconds;
}
