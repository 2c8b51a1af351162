// Filter and distortion over short blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/portable_math.h"
#include "music/voice_effects.h"

namespace {

TEST(DistortionTest, Modes) {
  struct Case {
    DistortionMode mode;
    float gain, level, in, out;
  };
  // Gain 2 on an input of 0.5 drives the curve at exactly 1, where every power of the input is 1:
  // 0.5 * 156 / 205, about 0.38.
  const float soft = 0.5f * 1.0f * (12.0f + 144.0f) / (1.0f + 60.0f + 144.0f);
  constexpr DistortionMode kClip = DistortionMode::Clip, kUnknown = static_cast<DistortionMode>(3);
  // Clip limits in * gain to 1 before applying level: 0.2 * 2 * 0.5 = 0.2, but 0.8 * 2 = 1.6
  // becomes 1 and gives 0.5. The unknown mode applies neither gain nor level.
  for (const Case c : {Case{kClip, 2.0f, 0.5f, 0.2f, 0.2f}, Case{kClip, 2.0f, 0.5f, 0.8f, 0.5f},
                       Case{kClip, 2.0f, 0.5f, -0.8f, -0.5f}, Case{DistortionMode::Soft, 2.0f, 0.5f, 0.5f, soft},
                       Case{DistortionMode::Sine, 2.0f, 0.5f, 0.4f, 0.5f * pmath::sin(0.8f)},
                       Case{kUnknown, 2.0f, 0.5f, 0.4f, 0.4f}}) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " in " << c.in);
    Distortion d;
    d.params = {c.gain, c.level, c.mode};
    d.resizeBlock(1);
    float x = c.in;
    d.process(&x);
    EXPECT_FLOAT_EQ(x, c.out);
  }
}

// With an impulse the band output's first sample is f*gain, which shows
// the coefficient the filter used.
float firstBandSample(Filter& f) {
  std::vector<float> x(4, 0.0f);
  x[0] = 1.0f;
  f.params.mode = FilterMode::BandPass;
  f.resizeBlock(4);
  f.process(x.data());
  // Holds only for a fresh filter, since old state would add to the first sample, and for an
  // inputGain other than zero.
  return x[0] / f.params.inputGain;
}

TEST(FilterTest, CutoffIsLimited) {
  struct Case {
    float cutoff, used;
  };
  // The cutoff is held within 0.004 to 1; 0.25 lies inside and is used as it is.
  for (const Case c : {Case{2.0f, 1.0f}, Case{0.0f, 0.004f}, Case{-1.0f, 0.004f}, Case{0.25f, 0.25f}}) {
    Filter f;
    f.params.cutoff = c.cutoff;
    f.params.slots[0].amount = 0.0f;
    EXPECT_FLOAT_EQ(firstBandSample(f), c.used) << c.cutoff;
  }
}

TEST(FilterTest, ModulatedCutoff) {
  ModulatorTable table;
  for (float level : {0.2f, 0.5f, 0.1f}) {
    auto m = std::make_unique<ControllerModulator>();
    m->value = level;
    // Both are set alike, so the level holds still through the block.
    m->next = level;
    table.entries.push_back(std::move(m));
  }
  Filter f;
  f.setModulators(&table);
  f.params.cutoff = 0.05f;
  // The third slot scales the first and the second adds: 0.15 + 0.05 + 0.05 = 0.25.
  f.params.slots = {{{0, 1.0f}, {2, 0.5f}, {1, 0.5f}}};
  // 0.2*1 scaled by (1 - 0.5) + 0.5*0.5, plus 0.1*0.5, plus the base.
  EXPECT_FLOAT_EQ(firstBandSample(f), 0.2f * 0.75f + 0.05f + 0.05f);

  // A source beyond the table switches its slot off.
  Filter off;
  off.setModulators(&table);
  off.params.cutoff = 0.05f;
  // The third slot still has a valid source, but with the first one off it has nothing to scale.
  off.params.slots = {{{255, 1.0f}, {255, 0.5f}, {1, 0.5f}}};
  EXPECT_FLOAT_EQ(firstBandSample(off), 0.05f);
}

TEST(FilterTest, ModesShareOneState) {
  // Low + high is the notch; an unknown mode passes the signal and still
  // moves the state like the others.
  std::vector<float> in = {1.0f, -0.5f, 0.25f, 0.75f, 0.0f, -1.0f};
  std::vector<std::vector<float>> out;
  const FilterMode unknown = static_cast<FilterMode>(4);
  // The list order fixes the indices used below: out[0] low, out[1] high, out[2] notch, out[3]
  // unknown.
  for (FilterMode mode : {FilterMode::LowPass, FilterMode::HighPass, FilterMode::Notch, unknown}) {
    Filter f;
    f.params.slots[0].amount = 0.0f;
    f.params.mode = mode;
    f.resizeBlock(static_cast<int>(in.size()));
    std::vector<float> x = in;
    f.process(x.data());
    out.push_back(x);
    if (mode == unknown) {
      EXPECT_NE(f.low, 0.0f);
    }
  }
  for (std::size_t i = 0; i < in.size(); ++i) EXPECT_FLOAT_EQ(out[2][i], out[0][i] + out[1][i]);
  EXPECT_EQ(out[3], in);
}

}  // namespace
