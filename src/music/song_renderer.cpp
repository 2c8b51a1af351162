#include "music/song_renderer.h"

#include "music/pcm.h"
#include "music/song_loader.h"
#include "music/sound_streamer.h"

SongRenderer::SongRenderer(const std::uint8_t* block, std::size_t size)
    : synth_(std::make_unique<Synth>()), sequencer_(*synth_) {
  SongLoad loaded = loadSong(*synth_, block, size);
  error_ = loaded.error;
  song_ = std::move(loaded.song);
  if (!song_) return;
  // The player's order: the streamer starts at its own tempo, playback
  // switches to the song's, and only then is anything rendered.
  sequencer_.setTempo(SoundStreamer::kStartTempo);
  sequencer_.setTempo(song_->tempo);
  sequencer_.reset(song_.get(), 0);
  left_.assign(static_cast<std::size_t>(samplesPerTick()), 0.0f);
  right_.assign(static_cast<std::size_t>(samplesPerTick()), 0.0f);
}

int SongRenderer::renderTick(float* left, float* right) {
  sequencer_.tick();
  synth_->render(left, right);
  return samplesPerTick();
}

int SongRenderer::renderTick(std::int16_t* out) {
  const int frames = renderTick(left_.data(), right_.data());
  interleavePcm(left_.data(), right_.data(), frames, out);
  return frames;
}
