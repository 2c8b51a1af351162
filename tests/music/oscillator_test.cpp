// Oscillator waveforms, pitch, glide, noise and the chain's FM and sync.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/portable_math.h"
#include "music/oscillator.h"

namespace {

constexpr Waveform kSine = Waveform::Sine, kPulse = Waveform::Pulse, kTriangle = Waveform::Triangle;
constexpr Waveform kSteppedNoise = Waveform::SteppedNoise, kCycleNoise = Waveform::CycleNoise;

class OscillatorTest : public ::testing::Test {
 protected:
  Oscillator& add(Waveform waveform, float shape = 0.5f) {
    const Oscillator* previous = chain.empty() ? nullptr : chain.back().get();
    chain.push_back(std::make_unique<Oscillator>(&scratch, &table, previous));
    chain.back()->params.waveform = waveform;
    chain.back()->params.shape = shape;
    chain.back()->params.ratio = 1;
    return *chain.back();
  }
  // A constant phase increment (no glide, so the step stays put).
  static void setStep(Oscillator& o, float step) { o.currentStep = o.targetStep = step; }
  std::vector<float> render(Oscillator& o, int n) {
    scratch.resize(n);
    std::vector<float> out(static_cast<std::size_t>(n));
    o.render(n, out.data());
    return out;
  }

  SynthScratch scratch;
  ModulatorTable table;
  std::vector<std::unique_ptr<Oscillator>> chain;
};

// One sample from previous phase p to phase c: the averaged corner cases.
TEST_F(OscillatorTest, AveragedSamples) {
  struct Case {
    Waveform waveform;
    float p, c, s, sample;
  };
  const float pi = 3.14159265f;
  const Case cases[] = {
      {kTriangle, 0.4f, 0.6f, 0.5f, 0.8f},            // rising into the peak
      {kTriangle, 0.9f, 0.1f, 0.5f, -0.8f},           // wrapped into the rise
      {kTriangle, 0.9f, 0.3f, 0.2f, 0.4375f},         // wrapped past the peak
      {kTriangle, 0.1f, 0.2f, 0.5f, -0.2f},           // no corner: the point value
      {kTriangle, 0.4f, 0.5f, 0.5f, 1.0f},            // ending on the peak
      {kPulse, 0.9f, 0.6f, 0.5f, 1.0f - 0.5f / 0.7f},  // wrapped inside the high part
      {kPulse, 0.4f, 0.6f, 0.5f, 0.0f},            // low to high
      {kPulse, 0.8f, 0.3f, 0.5f, -0.2f},           // high to low across the wrap
      {kPulse, 0.6f, 0.7f, 0.5f, 1.0f},
      {kPulse, 0.1f, 0.2f, 0.5f, -1.0f},
      {kSine, 0.1f, 0.2f, 0.5f, pmath::sin(((-0.2f + 1.0f) * 0.5f - 0.5f) * pi)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wave " << int(c.waveform) << " p " << c.p << " c " << c.c);
    chain.clear();
    Oscillator& o = add(c.waveform, c.s);
    o.previousPhase = c.p;
    o.phase = c.c;
    EXPECT_NEAR(render(o, 1)[0], c.sample, 1e-5f);
  }
}

TEST_F(OscillatorTest, TriangleAwayFromCornersIsThePointValue) {
  Oscillator& o = add(kTriangle, 0.5f);
  o.phase = o.previousPhase = 0.1f;
  setStep(o, 0.01f);
  const std::vector<float> out = render(o, 20);
  float c = 0.1f;
  for (int i = 0; i < 20; ++i) {
    const float t = c < 0.5f ? 2.0f * c / 0.5f - 1.0f : 2.0f * (1.0f - c) / 0.5f - 1.0f;
    EXPECT_EQ(out[i], t) << i;
    c = c + 0.01f;
  }
}

TEST_F(OscillatorTest, NoteSetsTheTargetStepAndGlideSlidesTwicePerBlock) {
  Oscillator& o = add(kTriangle);
  o.params.transpose = -12;
  o.event(NoteOn, 255u << 16 | 72);
  const float target = std::pow(2.0f, 60.0f * 0.083333336f) * 22.5f * 0.000022675737f;
  EXPECT_EQ(o.targetStep, target);
  EXPECT_EQ(o.currentStep, 0.0f);  // only the target moves

  o.params.glide = 0.5f;
  o.params.ratio = 2;
  render(o, 100);
  EXPECT_FLOAT_EQ(o.currentStep, 0.75f * target);
  // Within the block the step ramped from 0 to 2 * target/2.
  const float ramp = target / 100.0f;
  EXPECT_NEAR(o.phase, ramp * (99.0f * 100.0f / 2.0f), 1e-4f);
}

TEST_F(OscillatorTest, SteppedNoiseHoldsOnTheSharedCounter) {
  // Park-Miller from seed 1: 16807, 282475249, 1622650073, ...
  const float scale = 1.0f / 1073741824.0f;
  Oscillator& white = add(kSteppedNoise, 0.001f);
  const std::vector<float> out = render(white, 3);
  EXPECT_EQ(out[0], 16807.0f * scale - 1.0f);
  EXPECT_EQ(out[1], 282475249.0f * scale - 1.0f);
  EXPECT_EQ(out[2], 1622650073.0f * scale - 1.0f);
  EXPECT_EQ(scratch.noiseCounter, 3);

  // Shape 0.5 masks 127: a new value at counter 128; the counter goes on
  // from where the other oscillator left it.
  Oscillator& held = add(kSteppedNoise, 0.5f);
  const std::vector<float> h = render(held, 130);
  for (int i = 0; i < 125; ++i) EXPECT_EQ(h[i], 1622650073.0f * scale - 1.0f) << i;
  EXPECT_EQ(h[125], 16807.0f * scale - 1.0f);
  EXPECT_EQ(h[129], h[125]);
}

TEST_F(OscillatorTest, CycleNoiseRepeatsFromEachWrap) {
  Oscillator& silent = add(kCycleNoise, 0.0f);
  setStep(silent, 0.3f);
  const std::vector<float> s = render(silent, 12);
  for (int i = 0; i < 4; ++i) EXPECT_NE(s[i], -1.0f);
  for (int i = 4; i < 12; ++i) EXPECT_EQ(s[i], -1.0f) << i;  // seed 0 stays 0

  chain.clear();
  Oscillator& o = add(kCycleNoise, 0.37f);
  setStep(o, 0.25f);
  o.phase = 0.9f;
  const std::vector<float> out = render(o, 16);
  // Wraps near samples 1, 5, 9, 13: the same four values every cycle.
  for (int i = 5; i < 16; ++i) EXPECT_EQ(out[i], out[i - 4]) << i;
}

TEST_F(OscillatorTest, PlainPathOverwritesTheWraps) {
  Oscillator& first = add(kTriangle);
  setStep(first, 0.3f);
  Oscillator& second = add(kTriangle);
  setStep(second, 0.01f);
  scratch.resize(8);
  std::vector<float> out(8);
  first.render(8, out.data());
  EXPECT_GE(*std::max_element(scratch.oscillatorWrap.begin(), scratch.oscillatorWrap.end()), 0.0f);
  second.render(8, out.data());
  for (float w : scratch.oscillatorWrap) EXPECT_EQ(w, -1.0f);
}

TEST_F(OscillatorTest, SyncFollowsThePreviousOscillatorsWrap) {
  for (bool sync : {false, true}) {
    chain.clear();
    Oscillator& first = add(kTriangle);
    setStep(first, 0.25f);
    first.phase = 0.3f;  // wraps at sample 3: 0.3 + 0.75 = 1.05 -> 0.05
    Oscillator& second = add(kTriangle);
    second.params.sync = sync;
    setStep(second, 0.01f);
    scratch.resize(4);
    std::vector<float> out(4);
    first.render(4, out.data());
    ASSERT_NEAR(scratch.oscillatorWrap[3], 0.05f, 1e-6f);
    second.render(4, out.data());
    // The last sample's phase: the wrap fraction when synced, else its own.
    EXPECT_NEAR(second.previousPhase, sync ? 0.05f : 0.03f, 1e-6f) << sync;
  }
}

TEST_F(OscillatorTest, FrequencyModulationScalesTheAdvance) {
  Oscillator& first = add(kTriangle);
  setStep(first, 0.05f);
  Oscillator& second = add(kTriangle);
  second.params.fmAmount = 0.5f;
  setStep(second, 0.02f);
  scratch.resize(10);
  std::vector<float> a(10), b(10);
  first.render(10, a.data());
  second.render(10, b.data());
  float phase = 0.0f;
  for (int i = 0; i < 10; ++i) phase = phase + 0.02f * (1.0f + 0.5f * a[i]);
  EXPECT_EQ(second.phase, phase);
}

// A second oscillator in the chain against a first one that wraps at its
// last sample: who jumps to the wrap fraction and passes it on, by
// waveform, sync and FM.
TEST_F(OscillatorTest, ModulatedPathFollowsTheWrapByWaveform) {
  struct Case {
    Waveform waveform;
    bool sync;
    float fm;
    bool follows;
  };
  const Case cases[] = {
      {kTriangle, false, 0.1f, false}, {kSine, false, 0.1f, false},  // FM alone never syncs a triangle or sine
      {kTriangle, true, 0.0f, true},   {kSine, true, 0.0f, true},    //
      {kPulse, false, 0.1f, true},  {kCycleNoise, false, 0.1f, true},   // pulse and cycle noise always follow
      {kPulse, true, 0.0f, true},   {kCycleNoise, true, 0.0f, true},
  };
  constexpr int n = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wave " << int(c.waveform) << " sync " << c.sync << " fm " << c.fm);
    chain.clear();
    Oscillator& first = add(kTriangle);
    setStep(first, 0.25f);
    first.phase = 0.3f;  // 0.3, 0.55, 0.8, then 1.05 wraps to 0.05 at sample 3
    Oscillator& second = add(c.waveform, 0.5f);
    second.params.sync = c.sync;
    second.params.fmAmount = c.fm;
    setStep(second, 0.01f);
    second.phase = 0.5f;
    second.previousPhase = 0.49f;
    scratch.resize(n);
    std::vector<float> out(n);
    first.render(n, out.data());
    const float fraction = scratch.oscillatorWrap[3];
    ASSERT_NEAR(fraction, 0.05f, 1e-6f);
    second.render(n, out.data());

    for (int i = 0; i < 3; ++i) EXPECT_EQ(scratch.oscillatorWrap[i], -1.0f) << i;
    // A follower leaves the fraction for the next oscillator.
    EXPECT_EQ(scratch.oscillatorWrap[3], c.follows ? fraction : -1.0f);
    if (c.waveform == kPulse) {
      // The pulse samples first and jumps after: sample 3 is still drawn
      // high, from the unsynced 0.52 -> 0.53, and the jump is the phase the
      // next block starts from.
      EXPECT_EQ(out[3], 1.0f);
      EXPECT_EQ(second.phase, fraction);
      EXPECT_GT(second.previousPhase, 0.52f);
    } else if (c.waveform == kCycleNoise) {
      // Reseeded at the jump with trunc(0.5 * 2^27) = 67108864, whose next
      // Park-Miller value is 469762573.
      EXPECT_EQ(out[3], 469762573.0f / 1073741824.0f - 1.0f);
    } else if (c.follows) {
      EXPECT_EQ(second.previousPhase, fraction);
    } else {
      EXPECT_GT(second.previousPhase, 0.52f);
    }
  }
}

// A phase left above 1 by the last block starts the next block at 0
// instead of wrapping, so that block begins without a wrap.
TEST_F(OscillatorTest, PhaseLeftAboveOneRestartsAtZero) {
  Oscillator& o = add(kTriangle, 0.5f);
  o.phase = 1.2f;
  o.previousPhase = 1.5f;
  setStep(o, 0.1f);
  const std::vector<float> out = render(o, 2);
  EXPECT_EQ(out[0], -1.0f);  // T(0), from p = c = 0
  EXPECT_EQ(scratch.oscillatorWrap[0], -1.0f);
  EXPECT_EQ(o.phase, 0.2f);
}

}  // namespace
