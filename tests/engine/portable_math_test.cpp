// The portable maths functions: accuracy against a long double reference
// over dense argument tables, the special values, and pinned bit patterns
// that every platform must reproduce.
#include "engine/portable_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Ref = std::function<long double(long double)>;

// Long double reference for sine and cosine that stays accurate for large
// arguments: the reduction by pi/2 uses a 128-bit constant (the first part
// with 32 significant bits, so k * kPart1 is exact in 64 bits).
long double referenceSinQuadrant(long double x, int shift) {
  // Splitting pi/2 in two keeps the reduction sharp. For the sweep limit of 1e6, k is about
  // 636620, which needs 20 bits, so k * kPart1 has no rounding error, and the subtraction then
  // cancels the large part before the small correction is applied.
  constexpr long double kPart1 = 0x1.921fb544p+0L;
  constexpr long double kPart2 = 0x8.5a308d313198a2ep-37L;
  // k is the nearest whole number of quarter turns, which leaves r within about pi/4 of zero. For
  // x = 100, x * 2/pi is 63.66, so k = 64 and r = 100 - 100.53097 = -0.53097.
  const long double k = std::nearbyint(x * (2.0L / 3.14159265358979323846264338327950288L));
  const long double r = (x - k * kPart1) - k * kPart2;
  // fmod keeps the sign of k, so a negative k gives -3 to 0; adding 4 before the last % makes q a
  // quadrant from 0 to 3. A shift of 1 turns sine into cosine, because cos x = sin(x + pi/2).
  const int q = (static_cast<int>(std::fmod(k, 4.0L)) + 4 + shift) % 4;
  // Odd quadrants swap sine for cosine and quadrants 2 and 3 flip the sign. For x = -2 and shift
  // 0, k = -1, r = -0.4292 and q = 3, so the result is -cos(-0.4292) = -0.9093, which is sin(-2).
  const long double v = (q & 1) ? std::cos(r) : std::sin(r);
  return (q & 2) ? -v : v;
}

// Error of v against the reference, in ulps of the reference's type T.
template <typename T>
long double ulpError(T v, long double reference) {
  // The reference is rounded to T only to find the size of an ulp there; the error itself is taken
  // against the unrounded reference. It must round to a finite value, since infinity has no next
  // number to measure a gap to.
  const T rounded = static_cast<T>(reference);
  const T magnitude = std::fabs(rounded);
  // The ulp is the gap to the next larger magnitude, 2^-23 for a float reference of 1. A reference
  // of zero, as for pow(x, 0.37) at x = 0, gives the smallest subnormal as the gap, so the
  // division below never divides by zero and an exact zero scores 0.
  const long double ulp = static_cast<long double>(
                              std::nextafter(magnitude, std::numeric_limits<T>::infinity())) -
                          static_cast<long double>(magnitude);
  return std::fabs(static_cast<long double>(v) - reference) / ulp;
}

// One row of an accuracy table. The function works in T and the reference in long double; maxUlps
// is the largest error allowed anywhere between from and to.
template <typename T>
struct Sweep {
  const char* name;
  std::function<T(T)> function;
  Ref reference;
  T from, to;
  double maxUlps;
};

// Each row is judged by its single worst point, so a failing sweep reports one line rather than
// thousands.
template <typename T>
void runSweeps(const std::vector<Sweep<T>>& sweeps) {
  // The loop includes both ends, so each sweep tests 100001 points. For the range -100 to 100 they
  // lie 0.002 apart.
  constexpr int kPoints = 100000;
  for (const Sweep<T>& s : sweeps) {
    long double worst = 0;
    T worstAt = 0;
    for (int i = 0; i <= kPoints; ++i) {
      // The argument is rounded to T before either side sees it. Widening it to long double is
      // exact, so function and reference get the same number and rounding in the grid does not
      // count as an error of the function.
      const T x = s.from + (s.to - s.from) * static_cast<T>(i) / static_cast<T>(kPoints);
      const long double e = ulpError(s.function(x), s.reference(x));
      // The strict comparison keeps the first of several equally bad arguments.
      if (e > worst) worst = e, worstAt = x;
    }
    // The argument is printed in hexadecimal floating point, which names it exactly, so the
    // failing call can be repeated with the same bits.
    EXPECT_LE(worst, s.maxUlps) << s.name << " worst at " << std::hexfloat << worstAt;
  }
}

// Correctly rounded means at most half an ulp; the reference itself is good
// to 2^-63, hence the small allowance.
constexpr double kRounded = 0.5 + 1e-4;

// The sweeps of one function cover different hazards: ordinary arguments, large ones that need a
// long reduction, and tiny ones where std::sin serves directly as the reference. The exp2 range
// starts at -149, the exponent of the smallest subnormal float, and stops short of 128, where the
// result overflows. Constants such as 0.37f are widened from float for the reference, because the
// decimal 0.37 is a slightly different number and would show up as a false error.
TEST(PortableMathAccuracy, FloatFunctionsAreCorrectlyRoundedOverDenseTables) {
  runSweeps<float>({
      {"sin", [](float x) { return pmath::sin(x); },
       [](long double x) { return referenceSinQuadrant(x, 0); }, -100.0f, 100.0f, kRounded},
      {"sin", [](float x) { return pmath::sin(x); },
       [](long double x) { return referenceSinQuadrant(x, 0); }, -1e6f, 1e6f, kRounded},
      {"sin", [](float x) { return pmath::sin(x); },
       [](long double x) { return std::sin(x); }, -1e-3f, 1e-3f, kRounded},
      {"cos", [](float x) { return pmath::cos(x); },
       [](long double x) { return referenceSinQuadrant(x, 1); }, -100.0f, 100.0f, kRounded},
      {"cos", [](float x) { return pmath::cos(x); },
       [](long double x) { return referenceSinQuadrant(x, 1); }, -1e6f, 1e6f, kRounded},
      {"exp2", [](float x) { return pmath::exp2(x); },
       [](long double x) { return std::exp2(x); }, -149.0f, 127.9f, kRounded},
      {"log2", [](float x) { return pmath::log2(x); },
       [](long double x) { return std::log2(x); }, 1e-6f, 1e4f, kRounded},
      {"pow(r, 0.37)", [](float x) { return pmath::pow(x, 0.37f); },
       [](long double x) { return std::pow(x, static_cast<long double>(0.37f)); },
       0.0f, 4.0f, kRounded},
      {"pow(r, 13.5)", [](float x) { return pmath::pow(x, 13.5f); },
       [](long double x) { return std::pow(x, 13.5L); }, 0.0f, 1.0f, kRounded},
      {"pow(0.71, y)", [](float y) { return pmath::pow(0.71f, y); },
       [](long double y) { return std::pow(static_cast<long double>(0.71f), y); },
       -200.0f, 200.0f, kRounded},
      {"pow(2, y)", [](float y) { return pmath::pow(2.0f, y); },
       [](long double y) { return std::exp2(y); }, -20.0f, 20.0f, kRounded},
      {"atan2(y, 1)", [](float y) { return pmath::atan2(y, 1.0f); },
       [](long double y) { return std::atan2(y, 1.0L); }, -1000.0f, 1000.0f, kRounded},
      {"atan2(-3, x)", [](float x) { return pmath::atan2(-3.0f, x); },
       [](long double x) { return std::atan2(-3.0L, x); }, -10.0f, 10.0f, kRounded},
      {"atan2(0.4, x)", [](float x) { return pmath::atan2(0.4f, x); },
       [](long double x) { return std::atan2(static_cast<long double>(0.4f), x); },
       -10.0f, 10.0f, kRounded},
  });
}

// The floats nearest to k pi/2 leave the smallest reduced arguments, where
// too few bits of pi/2 would show first.
TEST(PortableMathAccuracy, SineAndCosineStayCorrectlyRoundedNearMultiplesOfHalfPi) {
  // The product with k is formed in long double and rounded to float once, so x is the float next
  // to the true multiple rather than the end of a drifting sum.
  constexpr long double kHalfPiLong = 1.57079632679489661923132169163975144L;
  long double worst = 0;
  for (int k = 1; k <= 200000; ++k) {
    const float x = static_cast<float>(k * kHalfPiLong);
    // The neighbours towards zero and towards 1e30 put arguments on both sides of the multiple.
    // For k = 1 the nearest float is 1.57079637, about 4.4e-8 above pi/2.
    for (const float a : {x, std::nextafter(x, 0.0f), std::nextafter(x, 1e30f)}) {
      // Both functions are measured at each argument because the one that comes close to zero
      // alternates: sine for even k, cosine for odd k. A tiny result has a tiny ulp, so a small
      // absolute error in the reduction becomes a large one here.
      worst = std::max({worst, ulpError(pmath::sin(a), referenceSinQuadrant(a, 0)),
                        ulpError(pmath::cos(a), referenceSinQuadrant(a, 1))});
    }
  }
  EXPECT_LE(worst, kRounded);
}

// These limits lie above half an ulp, so the double versions are held to an error bound and not to
// correct rounding. The exponent 2.7 is widened from double to match what the function receives,
// while 0.25 and 1.5 are exact in binary and can be written as long double directly.
TEST(PortableMathAccuracy, DoubleFunctionsStayWithinTheirStatedUlps) {
  runSweeps<double>({
      {"sin", [](double x) { return pmath::sin(x); },
       [](long double x) { return referenceSinQuadrant(x, 0); }, -1000.0, 1000.0, 1.5},
      {"cos", [](double x) { return pmath::cos(x); },
       [](long double x) { return referenceSinQuadrant(x, 1); }, -1000.0, 1000.0, 1.5},
      {"exp2", [](double x) { return pmath::exp2(x); },
       [](long double x) { return std::exp2(x); }, -1000.0, 1000.0, 1.25},
      {"log2", [](double x) { return pmath::log2(x); },
       [](long double x) { return std::log2(x); }, 1e-3, 1e3, 2.5},
      // |y log2 x| reaches 18 here: 2 (18 + 1) 2^-52 is 38 ulps at most.
      {"pow(x, 2.7)", [](double x) { return pmath::pow(x, 2.7); },
       [](long double x) { return std::pow(x, static_cast<long double>(2.7)); }, 0.01, 100.0, 38.0},
      {"pow(x, 0.25)", [](double x) { return pmath::pow(x, 0.25); },
       [](long double x) { return std::pow(x, 0.25L); }, 0.0, 1.0, 8.0},
      {"atan2(y, -1.5)", [](double y) { return pmath::atan2(y, -1.5); },
       [](long double y) { return std::atan2(y, -1.5L); }, -100.0, 100.0, 2.0},
  });
}

// Comparing as integers tells -0 from +0, which == treats as equal, and lets a NaN match itself,
// which == never does. The overloads pick the integer of the same width as the argument.
std::uint32_t bits(float v) { return pmath::detail::bitCast<std::uint32_t>(v); }
std::uint64_t bits(double v) { return pmath::detail::bitCast<std::uint64_t>(v); }

// Every special case as a bit pattern, so that signed zeros and the one
// canonical NaN are checked too.
TEST(PortableMathSpecialValues, GiveTheStandardResultsAndOneCanonicalNaN) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // The expected NaN is positive with no payload, so a function that merely passes this argument
  // through fails the comparison.
  const float nan = pmath::detail::bitCast<float>(std::uint32_t{0xffc00001});  // negative, with payload
  // Each literal has enough digits to select one particular float, which the angle cases must then
  // match to the last bit.
  const float pi = 3.14159265f, halfPi = 1.57079633f, quarterPi = 0.785398163f;
  const float threeQuarterPi = 2.35619449f;
  struct Case {
    const char* name;
    float result, expected;
  };
  // The zero cases fix which sign survives: an odd integer power keeps the sign of a negative zero
  // base, and atan2 uses the sign of a zero x to choose between 0 and pi. exp2(-151) is a quarter
  // of the smallest subnormal, so it rounds to zero. pow gives 1 for an exponent of 0 or a base of
  // 1 even when the other argument is NaN.
  const Case cases[] = {
      {"sin(+0)", pmath::sin(0.0f), 0.0f},
      {"sin(-0)", pmath::sin(-0.0f), -0.0f},
      {"sin(inf)", pmath::sin(inf), pmath::kNaNf},
      {"sin(-inf)", pmath::sin(-inf), pmath::kNaNf},
      {"sin(nan)", pmath::sin(nan), pmath::kNaNf},
      {"cos(-0)", pmath::cos(-0.0f), 1.0f},
      {"cos(inf)", pmath::cos(inf), pmath::kNaNf},
      {"exp2(0)", pmath::exp2(0.0f), 1.0f},
      {"exp2(10)", pmath::exp2(10.0f), 1024.0f},
      {"exp2(-149)", pmath::exp2(-149.0f), 0x1p-149f},
      {"exp2(-151)", pmath::exp2(-151.0f), 0.0f},
      {"exp2(128)", pmath::exp2(128.0f), inf},
      {"exp2(inf)", pmath::exp2(inf), inf},
      {"exp2(-inf)", pmath::exp2(-inf), 0.0f},
      {"exp2(nan)", pmath::exp2(nan), pmath::kNaNf},
      {"log2(1)", pmath::log2(1.0f), 0.0f},
      {"log2(0x1p-149)", pmath::log2(0x1p-149f), -149.0f},
      {"log2(0.125)", pmath::log2(0.125f), -3.0f},
      {"log2(0)", pmath::log2(0.0f), -inf},
      {"log2(-1)", pmath::log2(-1.0f), pmath::kNaNf},
      {"log2(inf)", pmath::log2(inf), inf},
      {"pow(nan, 0)", pmath::pow(nan, 0.0f), 1.0f},
      {"pow(1, nan)", pmath::pow(1.0f, nan), 1.0f},
      {"pow(2, nan)", pmath::pow(2.0f, nan), pmath::kNaNf},
      {"pow(0, 3)", pmath::pow(0.0f, 3.0f), 0.0f},
      {"pow(-0, 3)", pmath::pow(-0.0f, 3.0f), -0.0f},
      {"pow(-0, -1)", pmath::pow(-0.0f, -1.0f), -inf},
      {"pow(0, -2)", pmath::pow(0.0f, -2.0f), inf},
      {"pow(-2, 3)", pmath::pow(-2.0f, 3.0f), -8.0f},
      {"pow(-2, 0.5)", pmath::pow(-2.0f, 0.5f), pmath::kNaNf},
      {"pow(-1, inf)", pmath::pow(-1.0f, inf), 1.0f},
      {"pow(0.5, inf)", pmath::pow(0.5f, inf), 0.0f},
      {"pow(0.5, -inf)", pmath::pow(0.5f, -inf), inf},
      {"pow(inf, -1)", pmath::pow(inf, -1.0f), 0.0f},
      {"pow(-inf, 3)", pmath::pow(-inf, 3.0f), -inf},
      {"pow(9, 0.5)", pmath::pow(9.0f, 0.5f), 3.0f},
      {"pow(2, 24)", pmath::pow(2.0f, 24.0f), 16777216.0f},
      {"pow(10, 2)", pmath::pow(10.0f, 2.0f), 100.0f},
      {"atan2(+0, +0)", pmath::atan2(0.0f, 0.0f), 0.0f},
      {"atan2(-0, +0)", pmath::atan2(-0.0f, 0.0f), -0.0f},
      {"atan2(+0, -0)", pmath::atan2(0.0f, -0.0f), pi},
      {"atan2(-0, -1)", pmath::atan2(-0.0f, -1.0f), -pi},
      {"atan2(1, 0)", pmath::atan2(1.0f, 0.0f), halfPi},
      {"atan2(-1, -0)", pmath::atan2(-1.0f, -0.0f), -halfPi},
      {"atan2(1, 1)", pmath::atan2(1.0f, 1.0f), quarterPi},
      {"atan2(inf, inf)", pmath::atan2(inf, inf), quarterPi},
      {"atan2(-inf, -inf)", pmath::atan2(-inf, -inf), -threeQuarterPi},
      {"atan2(inf, 2)", pmath::atan2(inf, 2.0f), halfPi},
      {"atan2(2, -inf)", pmath::atan2(2.0f, -inf), pi},
      {"atan2(-2, inf)", pmath::atan2(-2.0f, inf), -0.0f},
      {"atan2(nan, 1)", pmath::atan2(nan, 1.0f), pmath::kNaNf},
  };
  for (const Case& c : cases) EXPECT_EQ(bits(c.result), bits(c.expected)) << c.name;
  // The table compares against kNaNf itself, so its bits are pinned separately below; otherwise a
  // changed constant would go unnoticed. This line covers the double version's NaN.
  EXPECT_EQ(bits(pmath::sin(std::numeric_limits<double>::quiet_NaN())), 0x7ff8000000000000u);
  EXPECT_EQ(bits(pmath::kNaNf), 0x7fc00000u);
}

// Huge arguments give a defined value in [-1, 1] (the same on every
// platform, pinned below), not a meaningless exact sine.
TEST(PortableMathSpecialValues, HugeSineArgumentsStayBounded) {
  // Growing by a factor of 3.7 crosses the float range in a few dozen steps. If the last product
  // overflows to infinity, the loop condition is false and infinity is not tested.
  for (float x = 0x1p24f; x < 3e38f; x *= 3.7f) {
    for (const float v : {pmath::sin(x), pmath::cos(x), pmath::sin(-x), pmath::cos(-x)}) {
      // A NaN compares false with 1, so it fails here as well; the check demands a number as well
      // as a bound.
      EXPECT_LE(std::fabs(v), 1.0f) << x;
    }
  }
}

// Bit patterns for chosen arguments, the values the content and the
// synthesizer are built from. Every pin is the correctly rounded result
// (checked against a 200-bit evaluation), except for the huge argument
// whose value is defined by the reduction described in the header.
TEST(PortableMathPins, FloatResultsHaveTheSameBitsOnEveryPlatform) {
  struct Pin {
    const char* name;
    float result;
    std::uint32_t expected;
  };
  // Quotients such as 1.0f / 0.7f are formed in float first, and the pin belongs to that rounded
  // exponent, not to the exact fraction. The cosine near pi/2 is pinned at about -4.37e-8 rather
  // than 0, because the float argument lies slightly above the true pi/2.
  const Pin pins[] = {
      {"sin(0.5)", pmath::sin(0.5f), 0x3ef57744u},
      {"sin(-2.75)", pmath::sin(-2.75f), 0xbec36912u},
      {"sin(100)", pmath::sin(100.0f), 0xbf01a12eu},
      {"sin(1e5)", pmath::sin(1e5f), 0x3d126d55u},
      {"sin(1e30)", pmath::sin(1e30f), 0xbf404559u},
      {"cos(1)", pmath::cos(1.0f), 0x3f0a5140u},
      {"cos(-7.5)", pmath::cos(-7.5f), 0x3eb17a2fu},
      {"cos(pi/2)", pmath::cos(1.57079637f), 0xb33bbd2eu},
      {"exp2(0.5)", pmath::exp2(0.5f), 0x3fb504f3u},
      {"exp2(-13.7)", pmath::exp2(-13.7f), 0x389d9625u},
      {"log2(3)", pmath::log2(3.0f), 0x3fcae00du},
      {"pow(0.3, 1/0.7)", pmath::pow(0.3f, 1.0f / 0.7f), 0x3e375ef1u},
      {"pow(0.9, 20)", pmath::pow(0.9f, 20.0f), 0x3df8fd26u},
      {"pow(2, 7/12)", pmath::pow(2.0f, 7.0f / 12.0f), 0x3fbfc887u},
      {"atan2(0.3, -0.8)", pmath::atan2(0.3f, -0.8f), 0x403219c1u},
      {"atan2(-5, 0.25)", pmath::atan2(-5.0f, 0.25f), 0xbfc2aad1u},
  };
  for (const Pin& p : pins) {
    // The bits are added in hexadecimal so that a failure can be compared directly with the table.
    EXPECT_EQ(bits(p.result), p.expected) << p.name << std::hex << " got 0x" << bits(p.result);
  }
}

// The double versions feed camera paths and the mesh magnet. Pins checked
// against a 200-bit evaluation: correctly rounded except the two powers,
// 0.73 and 0.52 ulps off.
TEST(PortableMathPins, DoubleResultsHaveTheSameBitsOnEveryPlatform) {
  struct Pin {
    const char* name;
    double result;
    std::uint64_t expected;
  };
  // The arguments are double literals, which select the double overloads; 0.7 here is a different
  // number from 0.7f. For atan2(-0.2, -3) both signs are negative, so the angle lies in the third
  // quadrant, near -3.075.
  const Pin pins[] = {
      {"sin(0.7)", pmath::sin(0.7), 0x3fe49d6e694619b8ull},
      {"sin(973.1234)", pmath::sin(973.1234), 0xbfe648a30c2737faull},
      {"cos(-42.5)", pmath::cos(-42.5), 0x3fb6a0506a04973dull},
      {"cos(60.31415927)", pmath::cos(60.31415927), 0xbfe9f8af0c18234full},
      {"pow(0.8125, 3.3)", pmath::pow(0.8125, 3.3), 0x3fe020a3f4b26a74ull},
      {"pow(0.03, 0.45)", pmath::pow(0.03, 0.45), 0x3fca6b3c3f01c8b6ull},
      {"exp2(-7.77)", pmath::exp2(-7.77), 0x3f72c3ee9468e86aull},
      {"log2(1e-300)", pmath::log2(1e-300), 0xc08f24a09f1a8b89ull},
      {"atan2(-0.2, -3)", pmath::atan2(-0.2, -3.0), 0xc00899a67091335full},
  };
  for (const Pin& p : pins) {
    EXPECT_EQ(bits(p.result), p.expected) << p.name << std::hex << " got 0x" << bits(p.result);
  }
}

}  // namespace
