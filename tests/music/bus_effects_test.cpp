// Delay and chorus responses, and the routing of an effect bus.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "music/effect_bus.h"

namespace {

constexpr int kBlock = 4;

TEST(DelayTest, ImpulseEchoesEveryDistance) {
  Delay d;
  d.params.left = {32, 32, 0.5f, 0.5f};
  d.params.right = {16, 32, 0.5f, 0.5f};
  d.params.dry = 0.5f;
  d.update();
  d.resizeBlock(kBlock);
  std::vector<float> left, right;
  for (int b = 0; b < 100; ++b) {
    std::vector<float> in(kBlock, 0.0f), outL(kBlock, 0.0f), outR(kBlock, 0.0f);
    if (b == 0) in[0] = 1.0f;
    d.process(in.data(), in.data(), outL.data(), outR.data());
    left.insert(left.end(), outL.begin(), outL.end());
    right.insert(right.end(), outR.begin(), outR.end());
  }
  std::vector<float> wantL(left.size(), 0.0f), wantR(right.size(), 0.0f);
  wantL[0] = wantR[0] = 0.5f;  // dry
  wantL[32 * kBlock] = 0.5f, wantL[64 * kBlock] = 0.25f, wantL[96 * kBlock] = 0.125f;
  wantR[16 * kBlock] = 0.5f, wantR[48 * kBlock] = 0.25f, wantR[80 * kBlock] = 0.125f;
  EXPECT_EQ(left, wantL);
  EXPECT_EQ(right, wantR);
}

// A delay or distance of 0 makes two of the three ring blocks one. Delay
// 0: the input overwrites the block it reads, so it comes out at once at
// wet + dry and never echoes. Distance 0: the read block is its own
// feedback block, so the one echo comes back scaled by 1 + feedback.
TEST(DelayTest, ZeroDelayOrDistanceSharesARingBlock) {
  struct Case {
    std::uint8_t delay, distance;
    std::vector<std::pair<int, float>> impulseResponse;  // block, level
  } cases[] = {{0, 4, {{0, 1.0f}}}, {4, 0, {{0, 0.5f}, {4, 0.75f}}}, {0, 0, {{0, 1.0f}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << int(c.delay) << " distance " << int(c.distance));
    Delay d;
    d.params.left = d.params.right = {c.delay, c.distance, 0.5f, 0.5f};
    d.params.dry = 0.5f;
    d.update();
    d.resizeBlock(kBlock);
    std::vector<float> left, want(16 * kBlock, 0.0f);
    for (int b = 0; b < 16; ++b) {
      std::vector<float> in(kBlock, 0.0f), outL(kBlock, 0.0f), outR(kBlock, 0.0f);
      if (b == 0) in[0] = 1.0f;
      d.process(in.data(), in.data(), outL.data(), outR.data());
      left.insert(left.end(), outL.begin(), outL.end());
    }
    for (const auto& [block, level] : c.impulseResponse) want[static_cast<std::size_t>(block) * kBlock] = level;
    EXPECT_EQ(left, want);
  }
}

TEST(ChorusTest, InterpolatingTapsAddAtUnitLevelWhateverTheWet) {
  Chorus c;  // wet -1, dry 0
  c.params.feedback = 0.0f;
  c.resizeBlock(64);
  std::vector<float> in(64, 1.0f), outL(64), outR(64);
  for (int b = 0; b < 4; ++b) {
    std::fill(outL.begin(), outL.end(), 0.0f);
    std::fill(outR.begin(), outR.end(), 0.0f);
    c.process(in.data(), in.data(), outL.data(), outR.data());
  }
  for (float y : outL) EXPECT_NEAR(y, 1.0f, 1e-6f);
  for (float y : outR) EXPECT_NEAR(y, 1.0f, 1e-6f);
}

TEST(ChorusTest, PlainModeTapsAreWholeSamplesAtTheWetLevel) {
  Chorus c;
  c.params = {0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.25f, false};  // tap fixed at 25
  c.resizeBlock(64);
  std::vector<float> in(64, 0.0f), outL(64, 0.0f), outR(64, 0.0f);
  in[0] = 1.0f;
  c.process(in.data(), in.data(), outL.data(), outR.data());
  std::vector<float> want(64, 0.0f);
  want[0] = 0.25f;
  want[25] = 0.5f;
  EXPECT_EQ(outL, want);
  EXPECT_EQ(outR, want);
}

// Depths and rates far outside any song's range (a malformed block) still
// give whole-sample taps: beyond the int32 range the tap saturates. With a
// ring of 128 samples, a tap of 2^31 - 1 reads 126 samples back, so the
// impulse of sample 0 comes back at sample 127.
TEST(ChorusTest, TapsBeyondTheIntegerRangeSaturate) {
  Chorus c;
  c.params = {0.0f, 1e10f, 0.0f, 0.0f, 0.5f, 0.0f, false};
  c.phase = 0.25f;  // tri = 0.5: a tap of 19 * 1e10 samples
  c.resizeBlock(64);
  std::vector<float> outL, outR;
  for (int b = 0; b < 3; ++b) {
    std::vector<float> in(64, 0.0f), l(64, 0.0f), r(64, 0.0f);
    if (b == 0) in[0] = 1.0f;
    c.process(in.data(), in.data(), l.data(), r.data());
    outL.insert(outL.end(), l.begin(), l.end());
    outR.insert(outR.end(), r.begin(), r.end());
  }
  std::vector<float> want(3 * 64, 0.0f);
  want[127] = 0.5f;
  EXPECT_EQ(outL, want);
  EXPECT_EQ(outR, want);
}

// The ring position is the sample counter modulo the ring length, also
// where the 32-bit counter wraps to 0. A ring of 132 samples does not
// divide 2^32, so positions 0 to 3, written just before the wrap, are
// written again just after it: an impulse there is overwritten before its
// echo 25 samples later, one a little earlier comes back.
TEST(ChorusTest, RingPositionFollowsTheCounterAcrossItsWrap) {
  struct Case {
    std::uint32_t impulseCounter;
    float echo;
  } cases[] = {{0xFFFFFFF6u, 1.0f}, {0xFFFFFFFCu, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.impulseCounter);
    Chorus chorus;
    chorus.params = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, false};  // a fixed tap of 25, wet 1
    chorus.resizeBlock(66);
    chorus.counter = c.impulseCounter - 1 - 20;  // the impulse is sample 20
    std::vector<float> out;
    for (int b = 0; b < 2; ++b) {
      std::vector<float> in(66, 0.0f), l(66, 0.0f), r(66, 0.0f);
      if (b == 0) in[20] = 1.0f;
      chorus.process(in.data(), in.data(), l.data(), r.data());
      out.insert(out.end(), l.begin(), l.end());
    }
    std::vector<float> want(2 * 66, 0.0f);
    want[45] = c.echo;
    EXPECT_EQ(out, want);
  }
}

// Every float a block can hold, NaN and infinities included, runs through
// both modes with defined conversions (the sanitizer build checks each one).
TEST(ChorusTest, AnyRateDepthOrSpreadRuns) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float rate, depth, spread;
  } cases[] = {
      {0.015f, 1e10f, 1.0f}, {0.02f, -1e10f, 1.0f}, {nan, 0.4f, 1.0f}, {0.02f, nan, 1.0f},
      {0.02f, 0.4f, nan},    {inf, 0.4f, 1.0f},     {0.02f, inf, -inf}, {1e30f, 3e38f, 1e30f},
  };
  for (bool interpolate : {true, false}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(testing::Message() << "rate " << k.rate << " depth " << k.depth << " spread "
                                      << k.spread << (interpolate ? " interpolating" : " plain"));
      Chorus c;
      c.params.rate = k.rate;
      c.params.depth = k.depth;
      c.params.spread = k.spread;
      c.params.interpolate = interpolate;
      c.resizeBlock(64);
      std::vector<float> in(64, 0.5f), outL(64, 0.0f), outR(64, 0.0f);
      for (int b = 0; b < 3; ++b) c.process(in.data(), in.data(), outL.data(), outR.data());
      EXPECT_EQ(c.counter, 3u * 64u);
    }
  }
}

// A delay of 0 blocks without feedback is a plain gain of wet + dry.
std::unique_ptr<BusEffect> gain(float g) {
  auto d = std::make_unique<Delay>();
  d->params.left = d->params.right = {0, 0, g, 0.0f};
  d->params.dry = 0.0f;
  d->update();
  return d;
}

TEST(EffectBusTest, RoutingBySlotsPresent) {
  struct Case {
    std::array<float, 3> gains;  // 0: empty slot
    float total;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0.0f},   {{2, 0, 0}, 2.0f},  {{0, 0, 3}, 3.0f},
      {{2, 0, 3}, 6.0f},   {{0, 2, 3}, 6.0f},
      // The middle slot adds onto the signal it reads: (1 + 5).
      {{2, 5, 3}, 36.0f},
  };
  for (const Case& c : cases) {
    EffectBus bus;
    for (int s = 0; s < 3; ++s) {
      if (c.gains[s] != 0.0f) bus.slots[s] = gain(c.gains[s]);
    }
    bus.resizeBlock(kBlock);
    std::vector<float> in(kBlock, 0.5f), outL(kBlock, 1.0f), outR(kBlock, 1.0f);
    bus.process(in.data(), in.data(), outL.data(), outR.data());
    for (int i = 0; i < kBlock; ++i) {
      EXPECT_EQ(outL[i], 1.0f + 0.5f * c.total);
      EXPECT_EQ(outR[i], 1.0f + 0.5f * c.total);
    }
  }
}

}  // namespace
