// The decimal lagged random stream against an independent computation.
#include "engine/random_stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

// kStreamAfterSeed2 and kStreamAfterSeed8: the first 1000 values after
// randomSeed(2.0) and randomSeed(8.0), written by random_reference.py,
// which unrolls the ring into one sequence and multiplies with plain
// big integers.
#include "engine/random_reference.inc"

// The largest product, 9999 * 9999 = 99980001, fits in 32 bits and leaves 1. The pair 100 * 100
// lands exactly on the modulus and must give 0, while 99 * 101 = 9999 stays just below it.
TEST(RandomStream, MultIsTheProductModulo10000) {
  struct Case {
    int32_t p, q, expected;
  };
  for (Case c : {Case{31, 1998, 1938}, Case{31, 0, 0}, Case{9999, 9999, 1},
                 Case{1234, 5678, 1234 * 5678 % 10000}, Case{100, 100, 0},
                 Case{99, 101, 9999}}) {
    EXPECT_EQ(mult(c.p, c.q), c.expected) << c.p << " * " << c.q;
  }
}

TEST(RandomStream, SeedFillsTheState) {
  randomSeed(2.0f);
  // The reference is taken once and read again after the second seeding, so it must refer to the
  // live state.
  const RandomStreamState& s = randomStreamState();
  EXPECT_EQ(s.j, 0);
  EXPECT_EQ(s.state[0], 1998);
  // The first entry is 2 * 999 = 1998 and each next one is 31 times the previous plus 1, modulo
  // 10000: 31 * 1998 + 1 = 61939 leaves 1939.
  EXPECT_EQ(s.state[1], 1939);
  EXPECT_EQ(s.state[2], (31 * 1939 + 1) % 10000);
  randomSeed(0.0f);
  EXPECT_EQ(s.state[0], 0);
  EXPECT_EQ(s.state[1], 1);
}

TEST(RandomStream, SeedIsTruncatedProductModulo10000) {
  struct Case {
    float seed;
    int32_t first;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (Case c : {Case{0.5f, 499},       // 499.5 truncated, not rounded
                 Case{10.01f, 9999},    // 9999.99...
                 Case{11.0f, 989},      // 10989 % 10000
                 Case{256.0f, 5744},    // 255744 % 10000
                 Case{-2.0f, -1998},    // negative seeds give negative values
                 Case{1e30f, 4960},     // no overflow, exact remainder
                 Case{inf, 0}, Case{std::nanf(""), 0}}) {
    randomSeed(c.seed);
    EXPECT_EQ(randomStreamState().state[0], c.first) << c.seed;
  }
}

TEST(RandomStream, First1000ValuesMatchTheReference) {
  struct Case {
    float seed;
    const int* expected;
  };
  for (Case c : {Case{2.0f, kStreamAfterSeed2}, Case{8.0f, kStreamAfterSeed8}}) {
    randomSeed(c.seed);
    for (int i = 0; i < 1000; ++i) {
      // Later values depend on earlier ones, so the test stops at the first mismatch.
      ASSERT_EQ(randomNext(), c.expected[i]) << "seed " << c.seed << ", value " << i;
    }
  }
}

TEST(RandomStream, ReseedingRestartsTheSequence) {
  randomSeed(8.0f);
  // The 77 draws leave the stream partway along, so seeding must reset the position as well as the
  // values.
  for (int i = 0; i < 77; ++i) randomNext();
  randomSeed(2.0f);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(randomNext(), kStreamAfterSeed2[i]) << i;
}

TEST(RandomStream, UnitScalesByTheDecimalStep) {
  EXPECT_EQ(std::bit_cast<uint32_t>(kRandomUnitStep), 0x3A833405u);
  // A value of 999 maps to exactly 1, so the unit range includes its upper end.
  EXPECT_EQ(999 * kRandomUnitStep, 1.0f);
  randomSeed(8.0f);
  for (int i = 0; i < 1000; ++i) {
    const float u = randomUnit();
    // Matching value i also shows that each call draws exactly one number.
    ASSERT_EQ(u, static_cast<float>(kStreamAfterSeed8[i]) * kRandomUnitStep) << i;
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
  }
}

}  // namespace
