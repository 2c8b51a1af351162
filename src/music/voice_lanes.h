// voice_lanes.h: renders up to sixteen voices at once, one voice per SIMD lane.
//
//     VoiceLanes lanes;
//     lanes.resize(661);
//     if (VoiceLanes::accepts(voice)) ...       // collect up to kLanes voices
//     lanes.render(voices, outs, count);        // voices already prepare()d
//
// Each lane does exactly the float operations of Voice::renderPrepared for
// its voice, in the same order, so the samples are bit for bit those of the
// scalar path; only the independent chains of several voices (phase,
// filters, amplitude smoothing) now run side by side. A register's lanes
// make a pack (four under SSE, eight under AVX2); the packs of a group step
// through the same loops together, so that their latency chains overlap.
// Buffers are interleaved by sample, lane fastest, the group's lanes
// rounded up to whole packs a sample:
//
//     sample:   0               1               2
//     lane:     0  1  2  3      0  1  2  3      0  1  2  3  ...
//
// one such buffer each for the running mix (A), the last oscillator's output
// (O) and its wraps (W). The voices with the longest oscillator chains take
// the first lanes, so the lanes with an oscillator k come first and level
// k's loops step only their packs; each pack of a loop runs only the steps
// its own lanes have (the modulated phase, a filter, a shaper). Triangle,
// sine and pulse run in the lanes on the plain and the modulated path (FM
// and sync, each lane reading its own lane of O and W); the sine's bend
// runs a lane's samples two packs at a time in double lanes. Work the
// lanes cannot share (cycle noise on the modulated path, the sine shaper)
// runs on that lane alone through the scalar code, on a de-interleaved
// copy. Voice v's finished block is added into outs[v], voices in order,
// so voices that share an output sum in the same order as before; the
// stepped noise, which steps a synth-wide counter, renders in voice order
// too.
//
// Available where SSE2 is (every x86-64); ORMEL_VOICE_LANES says whether it
// was built. Other targets render every voice on the scalar path. The
// loops are built three times, for SSE2, SSE4.1 (whose blendvps makes a
// lane-by-lane selection one operation instead of three) and AVX2 (eight
// lanes a register); new lanes take the best set the CPU has, asked once,
// and useInstructions picks another. Every set gives the same bits.
#pragma once

#if defined(__SSE2__)
#define ORMEL_VOICE_LANES 1
#else
#define ORMEL_VOICE_LANES 0
#endif

#include <cstddef>
#include <vector>

#include "music/synth_scratch.h"
#include "music/voice.h"

enum class LaneInstructions { Sse2, Sse41, Avx2 };

class VoiceLanes {
 public:
  static constexpr int kLanes = 16;

  // The widest set this CPU runs, found out on the first call.
  static LaneInstructions bestInstructions();
  static bool supports(LaneInstructions set);

  // A voice whose chain reads nothing another voice left behind: its
  // block depends on itself alone, but for the synth-wide stepped-noise
  // counter, which a group steps in voice order before anything else (one
  // stepped-noise oscillator per voice at most).
  static bool accepts(const Voice& voice);

  VoiceLanes();
  // A set the CPU lacks falls back to SSE2.
  void useInstructions(LaneInstructions set);
  LaneInstructions instructions() const { return instructions_; }
  struct Kernels;     // the loops of one set, in voice_lanes.cpp
  struct Amplitudes;  // each lane's amplitude over a block

  void resize(int n);
  // Renders count (1..kLanes) prepared voices and adds each into its out.
  // Chains that follow no wraps skip writing them unless writeWraps.
  void render(Voice* const* voices, float* const* outs, int count, bool writeWraps);
  // Leaves the shared oscillator buffers as the scalar path would after
  // voices[voice] of the last render.
  void leaveSharedBuffers(SynthScratch& scratch, int voice) const;

 private:
  void assignLanes(Voice* const* voices, int count);
  void renderSteppedNoise();
  void renderOscillators(bool writeWraps);
  void renderEffects(Amplitudes& amp);
  void deinterleave(const std::vector<float>& from, int lane, std::vector<float>& to) const;
  void interleave(const std::vector<float>& from, int lane, std::vector<float>& to) const;

  LaneInstructions instructions_ = LaneInstructions::Sse2;
  const Kernels* kernels_ = nullptr;
  int n_ = 0;
  int stride_ = 0;                                      // lanes per sample
  int count_ = 0;
  Voice* lanes_[kLanes] = {};  // the voices of the render by lane
  int laneOf_[kLanes] = {};    // the lane of each of the render's voices
  std::vector<float> mix_, output_, wraps_;             // interleaved, n * stride_
  std::vector<float> laneOutput_, laneWraps_, laneMix_;  // one lane, n
  // Each lane's stepped noise, rendered ahead: n samples a lane, the
  // oscillator's index in its chain (or none) and its block ramps.
  std::vector<float> noise_;
  std::size_t noiseOscillator_[kLanes] = {};
  Oscillator::Ramps noiseRamps_[kLanes] = {};
};
