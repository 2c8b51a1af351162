// Envelope, Lfo and controller modulator levels, block by block.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/portable_math.h"
#include "music/modulators.h"

namespace {

// Steps modulators one block at a time: events set their state, each tick makes value the level of
// the current block and next the level the following block starts at, and the tests compare these
// with levels worked out by hand. Note-on words carry the velocity from bit 16 up, so this
// constant is combined with a note number by a bitwise or.
constexpr std::uint32_t kFullVelocity = 255u << 16;

// value of each of `blocks` ticks.
std::vector<float> values(Modulator& m, int blocks) {
  std::vector<float> out;
  for (int i = 0; i < blocks; ++i) {
    m.tick();
    out.push_back(m.value);
  }
  return out;
}

void expectLevels(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << "block " << i;
}


TEST(EnvelopeTest, Stages) {
  struct Case {
    const char* what;
    Envelope::Params params;
    int noteOffAfter;  // blocks, or -1
    std::vector<float> levels;
  };
  // Attack, decay and release count blocks and move in equal steps: a decay of 4 from 1 to 0.5
  // falls 0.125 a block. Release starts from the level reached, so 0.5 over 2 blocks passes
  // through 0.25.
  const Case cases[] = {
      {"attack, decay, sustain held", {2, 4, 2, 0.5f, 0.0f, true}, -1,
       {0.0f, 0.5f, 1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.5f, 0.5f}},
      {"no attack starts at 1", {0, 8, 2, 0.2f, 0.0f, true}, -1, {1.0f, 0.9f, 0.8f}},
      {"no hold releases while held", {1, 1, 2, 0.5f, 0.0f, false}, -1, {0.0f, 1.0f, 0.5f, 0.25f, 0.0f, 0.0f}},
      {"note-off during the attack", {4, 4, 2, 0.5f, 0.0f, true}, 2, {0.0f, 0.25f, 0.5f, 0.25f, 0.0f, 0.0f}},
      {"no release ends at once", {1, 1, 0, 0.5f, 0.0f, true}, 3, {0.0f, 1.0f, 0.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Envelope e;
    e.params = c.params;
    e.event(NoteOn, kFullVelocity | 60);
    std::vector<float> got;
    for (std::size_t b = 0; b < c.levels.size(); ++b) {
      // The note-off comes before its block's tick, so that block already belongs to the release.
      // The next level computed one block earlier could not foresee it, hence the exception in the
      // check below.
      if (static_cast<int>(b) == c.noteOffAfter) e.event(NoteOff, 60);
      e.tick();
      got.push_back(e.value);
      // next is the level the following block starts at.
      if (b + 1 < c.levels.size() && static_cast<int>(b + 1) != c.noteOffAfter) {
        EXPECT_NEAR(e.next, c.levels[b + 1], 1e-6f);
      }
    }
    expectLevels(got, c.levels);
  }
}

TEST(EnvelopeTest, VelocityScaling) {
  struct Case {
    std::uint32_t velocity;
    float amount;
    float factor;
  };
  // Scales 255 to 1, so 128 becomes about 0.502. Amount 0.5 blends that evenly with 1 to about
  // 0.751, and amount -1 inverts it to about 0.498.
  const float v128 = 128.0f * 0.003921569f;
  for (const Case c : {Case{128, 1.0f, v128}, Case{128, 0.5f, 0.5f * v128 + 0.5f}, Case{128, 0.0f, 1.0f},
                       Case{128, -1.0f, 1.0f - v128}, Case{0, 1.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << c.velocity << " " << c.amount);
    Envelope e;
    // Without attack or decay the first tick is already at the sustain level 0.5, so only the
    // velocity factor varies.
    e.params = {0, 0, 2, 0.5f, c.amount, true};
    e.event(NoteOn, c.velocity << 16 | 60);
    e.tick();
    EXPECT_NEAR(e.value, 0.5f * c.factor, 1e-6f);
  }
}

TEST(EnvelopeTest, RetriggerStartsFromTheLevelReached) {
  Envelope e;
  e.params = {2, 2, 2, 0.5f, 1.0f, true};
  e.event(NoteOn, kFullVelocity | 60);
  values(e, 6);  // at sustain 0.5
  // Integer division gives 127, a factor of about 0.498, so the raw start is really about 1.004.
  // Holding it to 1 would read 0.498 and miss the tolerance.
  e.event(NoteOn, (255u / 2) << 16 | 62);  // half the velocity
  e.tick();
  // The attack starts where the louder note was heard: 0.5 at velocity 1,
  // which is 1.0 raw at velocity 0.5.
  EXPECT_NEAR(e.value, 0.5f, 1e-5f);
}

void setLfo(Lfo& l, LfoWave waveform, int period, int fadeIn = 0, float offset = 0.0f) {
  l.params.waveform = waveform;
  l.params.period = period;
  l.params.fadeIn = static_cast<std::uint8_t>(fadeIn);
  l.params.offset = offset;
}

TEST(LfoTest, DeterministicWaveforms) {
  {
    Lfo l;
    setLfo(l, LfoWave::Sine, 16);
    l.tick();
    EXPECT_EQ(l.value, 0.0f);
    EXPECT_EQ(l.next, pmath::sin(6.29184f / 16.0f));
    values(l, 15);
    l.tick();  // the cycle starts again
    EXPECT_EQ(l.value, 0.0f);
  }
  {
    Lfo l;
    setLfo(l, LfoWave::Square, 16);
    std::vector<float> want(16, 1.0f);
    for (int k = 0; k <= 8; ++k) want[k] = -1.0f;
    expectLevels(values(l, 16), want);
  }
  {
    Lfo l;
    setLfo(l, LfoWave::Saw, 4);
    expectLevels(values(l, 5), {-1.0f, -0.5f, 0.0f, 0.5f, -1.0f});
  }
  {
    Lfo l;
    setLfo(l, LfoWave::Triangle, 8);
    expectLevels(values(l, 9), {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f});
  }
}

TEST(LfoTest, FadeInAndOffset) {
  // Square at -1 lifted by the offset 2 to a constant 1, so the output is
  // the fade itself.
  Lfo l;
    setLfo(l, LfoWave::Square, 255, 32, 2.0f);
  l.event(NoteOn, 60);
  const std::vector<float> got = values(l, 33);
  EXPECT_EQ(got[0], 0.0f);
  EXPECT_EQ(got[1], 1.0f / 32.0f);
  EXPECT_EQ(got[31], 31.0f / 32.0f);
  EXPECT_EQ(got[32], 1.0f);

  Lfo never;
    setLfo(never, LfoWave::Square, 255, 0, 2.0f);
  never.event(NoteOn, 60);
  EXPECT_EQ(values(never, 1)[0], 1.0f);
}

TEST(LfoTest, RetriggerRestartsTheCycle) {
  for (bool retrigger : {true, false}) {
    Lfo l;
    setLfo(l, LfoWave::Saw, 4);
    l.params.retrigger = retrigger;
    values(l, 2);
    l.event(NoteOn, 60);
    l.tick();
    EXPECT_EQ(l.value, retrigger ? -1.0f : 0.0f);
  }
}

// The random levels come from the sequence they are given, from its start
// (41, 18467, 6334, ...: the C runtime's rand from seed 1), drawn in the
// order the Lfos sharing it tick.
TEST(LfoTest, RandomLevelsComeFromTheGivenSequenceInTickOrder) {
  const auto level = [](int r) { return static_cast<float>(r) * 2.0f / 32767.0f - 1.0f; };
  SynthRandom random;
  Lfo steps, ramps;
  setLfo(steps, LfoWave::RandomSteps, 2);
  setLfo(ramps, LfoWave::RandomRamps, 2);
  steps.setRandom(&random);
  ramps.setRandom(&random);
  std::vector<float> s, r;
  for (int block = 0; block < 4; ++block) {
    s.push_back(values(steps, 1)[0]);
    r.push_back(values(ramps, 1)[0]);
  }
  // Steps draw at blocks 0 and 2 (41, then 6334), ramps between them (18467,
  // then 26500) and glide from the previous level (0 at the start).
  expectLevels(s, {level(41), level(41), level(6334), level(6334)});
  expectLevels(r, {0.0f, 0.5f * level(18467), level(18467), 0.5f * level(18467) + 0.5f * level(26500)});
}

TEST(ControllerModulatorTest, FollowsItsControllerSmoothly) {
  ControllerModulator c;
  c.params = {0.5f, 7};
  c.event(ControllerChange, 128u << 24 | 8);  // another controller
  c.event(ControllerChange, 128u << 24 | 7);
  // The controller value sits in the top byte and is read as a 16-bit number, 128 * 256 = 32768,
  // which scales to about 0.5.
  const float target = 128.0f * 256.0f * 0.000015259022f;
  EXPECT_EQ(c.target, target);
  c.tick();
  EXPECT_EQ(c.value, 0.0f);
  // Each tick moves next half of the remaining way to the target, and value takes that level one
  // tick later.
  EXPECT_EQ(c.next, 0.5f * target);
  c.tick();
  EXPECT_EQ(c.value, 0.5f * target);
  EXPECT_EQ(c.next, 0.75f * target);
}

}  // namespace
