// bus_effects.h: the stereo effects of the synth's three effect buses.
//
//     Delay delay;
//     delay.resizeBlock(661);
//     delay.process(inL, inR, outL, outR);    // adds into outL, outR
//
// A bus effect adds its output onto the output buffers, so effects can be
// chained in place and several sources summed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "music/synth_unit.h"
#include "music/unit_records.h"

class BusEffect : public SynthUnit {
 public:
  using SynthUnit::SynthUnit;
  virtual void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight) = 0;
  virtual void resizeBlock(int n) { blockSize = n; }
  // Recomputes derived state after the parameters changed.
  virtual void update() {}

  std::int32_t blockSize = 1;
};

// Delay: a feedback echo counted in whole blocks (ticks), so it follows the
// tempo. Per side, with x the input and b the block number,
//     y(b)   = x(b) + feedback*y(b - distance)
//     out(b) = dry*x(b) + wet*y(b - delay)
// The ring holds 129 blocks; three indices walk it once per block, the
// write block, the read block `delay` behind it, and the feedback block
// `distance` behind that, modulo delay + distance + 1. Working in blocks
// keeps modulo arithmetic out of the per-sample loop.
class Delay : public BusEffect {
 public:
  // The write block and the kDelayReach blocks behind it.
  static constexpr int kRingBlocks = kDelayReach + 1;

  using Params = DelayRecord;

  Delay() : BusEffect(UnitDelay) { update(); }
  void load(SynthStream& in) override;
  void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight) override;
  void resizeBlock(int n) override;
  void update() override;

  Params params;

 private:
  struct Ring {
    std::vector<float> samples;  // kRingBlocks blocks of blockSize
    std::int32_t top = 0, write = 0, read = 0, feedback = 0;
  };
  void processSide(Ring& ring, const DelaySide& side, const float* in, float* out);
  static void setup(Ring& ring, const DelaySide& side);

  Ring left_, right_;
};

// Chorus: each side reads its input back through a short delay that a slow
// triangle LFO sweeps, tri(x) = 2*fr for fr < 0.5, else 1 - 2*(fr - 0.5),
// with fr the fractional part of x. A moving delay shifts the pitch a
// little up and down, and that copy beside the dry sound thickens it; the
// right side's LFO runs spread/2 of a cycle ahead, which widens the stereo
// image. The ring holds two blocks; a sample is stored at counter mod its
// length, and a tap t samples back reads (counter - t) mod length.
//
// Interpolating mode: the tap sweeps over (n - 1)*depth samples, read with
// linear interpolation between the two samples around the fractional tap
// (whole samples would step the pitch audibly), with m the whole and f the
// fractional part, y = (1 - f)*ring[t - m] + f*ring[t - m - 1], and
// added at unit level (the wet level is not applied); the phase advances
// rate/(2n) per sample, rate/2 per block.
// Plain mode: whole-sample taps 25 + (n - 26)*depth*tri(phase), fixed for
// the block (at least 25 samples back, so the tap never reads the sample
// being written), at the wet level; the phase advances rate/2 per sample.
// Both modes feed the tap back into the ring at the feedback level.
class Chorus : public BusEffect {
 public:
  using Params = ChorusRecord;

  Chorus() : BusEffect(UnitChorus) {}
  void load(SynthStream& in) override;
  void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight) override;
  void resizeBlock(int n) override;

  Params params;
  std::uint32_t counter = 0;
  float phase = 0.0f;

 private:
  void processInterpolating(const float* inL, const float* inR, float* outL, float* outR);
  void processPlain(const float* inL, const float* inR, float* outL, float* outR);

  std::int32_t ringLength_ = 0;
  std::vector<float> ringL_, ringR_;
};

// The bus effect for a type code of the block (7 or 8), or none.
std::unique_ptr<BusEffect> createBusEffect(int type);
