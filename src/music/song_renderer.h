// song_renderer.h: renders a song block offline, tick by tick, exactly as
// the streaming player does (same set-up, block sizes and tick order), for
// tools that write the soundtrack to a file and for measurements.
//
//     SongRenderer r(block, size);
//     if (!r.ok()) puts(r.error());
//     std::vector<std::int16_t> pcm(2 * r.samplesPerTick());
//     while (r.sequencer().ticks() < 33 * r.song().ticksPerStep)
//       write(pcm.data(), r.renderTick(pcm.data()));   // frames
//
// Every renderer holds its own synth, random sequence included, so renders
// give the same bits on any thread, side by side too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "music/sequencer.h"
#include "music/song.h"
#include "music/synth.h"

class SongRenderer {
 public:
  SongRenderer(const std::uint8_t* block, std::size_t size);

  bool ok() const { return song_ != nullptr; }
  const char* error() const { return error_.c_str(); }
  const Song& song() const { return *song_; }
  const Sequencer& sequencer() const { return sequencer_; }
  Synth& synth() { return *synth_; }
  int samplesPerTick() const { return sequencer_.samplesPerTick(); }

  // One sequencer tick and one synth block into out (interleaved 16-bit
  // stereo, room for samplesPerTick frames); returns the frames written.
  int renderTick(std::int16_t* out);
  // The same as floats, left and right.
  int renderTick(float* left, float* right);

 private:
  std::unique_ptr<Synth> synth_;
  std::unique_ptr<Song> song_;
  std::string error_;
  Sequencer sequencer_;
  std::vector<float> left_, right_;
};
