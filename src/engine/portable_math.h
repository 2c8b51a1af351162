// portable_math.h: the transcendental functions of the content and sound
// paths, computed the same way to the last bit on every platform.
//
// Textures, meshes, camera paths and the synthesizer must give the same
// bytes on every platform, but each platform's maths library rounds its
// sinf, powf and atan2f differently in the last bit. These functions use
// only IEEE +, -, *, /, sqrt, floor, fmod and exact bit manipulation, so the
// result is fixed by the IEEE standard alone (given -ffp-contract=off and
// SSE2 or wasm arithmetic, as the build sets).
//
//     float s = pmath::sin(phase);              // float in, float out
//     double c = pmath::cos(angle);             // double in, double out
//     float e = pmath::pow(r, 1.0f / exposure);
//     float step = pmath::exp2(semitones / 12.0f);
//     float theta = pmath::atan2(u, v);
//
// Every float function evaluates the double function and rounds once, so
// its result is the correctly rounded value except where the true value
// lies within about 2^-50 (relative) of a midpoint between two floats.
// NaN arguments and results are always the one quiet NaN 0x7fc00000
// (as a double 0x7ff8000000000000), never a platform's own default NaN.
#pragma once

#include <cmath>
#include <cstdint>

namespace pmath {

// Sine and cosine. Accurate for |x| < 2^24 (double: 1.5 ulps); beyond,
// where the spacing of floats is 2 or more and the phase is meaningless,
// the argument is first reduced by the double nearest 2 pi, so the value
// is deterministic and within [-1, 1] but no longer the exact sine.
// Infinities give NaN.
inline double sin(double x);
inline double cos(double x);
inline float sin(float x);
inline float cos(float x);

// x^y for x > 0, and the IEEE special cases: pow(x, 0) = pow(1, y) = 1,
// negative x only with an integer y (else NaN), zeros and infinities as
// the C standard lists. Relative error below about 2 (|y log2 x| + 1) 2^-52,
// so the float version is correctly rounded in practice.
inline double pow(double x, double y);
inline float pow(float x, float y);

// 2^x (double: 1.2 ulps); overflow gives +inf, underflow 0.
inline double exp2(double x);
inline float exp2(float x);

// log2 x for x > 0 (double: 2.5 ulps); log2(0) = -inf, negative x gives NaN.
inline double log2(double x);
inline float log2(float x);

// The angle of (x, y) in [-pi, pi], with the signed zeros and infinities
// of the C standard (double: 2 ulps).
inline double atan2(double y, double x);
inline float atan2(float y, float x);

namespace detail {
// std::bit_cast, which not every standard library of the supported
// toolchains provides yet.
template <typename To, typename From>
constexpr To bitCast(const From& v) {
  return __builtin_bit_cast(To, v);
}
}  // namespace detail

// The canonical quiet NaNs every function returns.
inline constexpr double kNaN = detail::bitCast<double>(std::uint64_t{0x7ff8000000000000});
inline constexpr float kNaNf = detail::bitCast<float>(std::uint32_t{0x7fc00000});

// ---------------------------------------------------------------------------

namespace detail {

inline constexpr double kPi = 0x1.921fb54442d18p+1;
inline constexpr double kPiLo = 0x1.1a62633145c07p-53;  // pi - kPi
inline constexpr double kHalfPi = 0x1.921fb54442d18p+0;
inline constexpr double kHalfPiLo = 0x1.1a62633145c07p-54;
inline constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
inline constexpr double kThreeQuarterPi = 0x1.2d97c7f3321d2p+1;
inline constexpr double kTwoPi = 0x1.921fb54442d18p+2;
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 = kHalfPi1 + kHalfPi2 + kHalfPi3 to about 111 bits. The first two
// carry 29 significant bits each, so k * kHalfPi1 and k * kHalfPi2 are
// exact for every quadrant count k below 2^24.
inline constexpr double kHalfPi1 = 0x1.921fb54000000p+0;
inline constexpr double kHalfPi2 = 0x1.10b4611000000p-30;
inline constexpr double kHalfPi3 = 0x1.4c4c6628b80dcp-59;
inline constexpr double kReduceLimit = 0x1p24;
// Adding 1.5 * 2^52 rounds any |v| < 2^51 to the nearest integer (ties to
// even) and leaves that integer in the low bits of the sum's significand.
inline constexpr double kRoundMagic = 0x1.8p52;
inline constexpr double kLn2 = 0x1.62e42fefa39efp-1;
inline constexpr double kTwoOverLn2 = 0x1.71547652b82fep+1;
inline constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;

inline bool isNaN(double x) { return x != x; }
inline bool isFinite(double x) { return x - x == 0.0; }
inline float toFloat(double v) { return isNaN(v) ? kNaNf : static_cast<float>(v); }

// The sine's pieces below are written over the value type D: double, or
// a type of several double lanes with + - * and D(double), which runs the
// same operations lane by lane and so gives each lane the same bits. They
// are always inlined, so that in a function built for a wider instruction
// set the lane type's operations inline too.

// sin(hi + lo) for |hi| <= pi/4 and |lo| << ulp(hi): the Taylor series
//   sin r = r - r^3/3! + r^5/5! - ... + r^17/17!
// whose first omitted term, r^19/19!, stays below 2^-63 on the interval,
// plus lo * cos(hi) ~ lo. Horner form in u = hi^2.
template <class D>
[[gnu::always_inline]] inline D sinKernel(D hi, D lo) {
  const D u = hi * hi;
  const D p =
      D(-1.0 / 6.0) +
      u * (D(1.0 / 120.0) +
           u * (D(-1.0 / 5040.0) +
                u * (D(1.0 / 362880.0) +
                     u * (D(-1.0 / 39916800.0) +
                          u * (D(1.0 / 6227020800.0) +
                               u * (D(-1.0 / 1307674368000.0) + u * D(1.0 / 355687428096000.0)))))));
  return hi + (hi * (u * p) + lo);
}

// cos(hi + lo) for |hi| <= pi/4: cos r = 1 - r^2/2! + ... + r^18/18!
// (first omitted term r^20/20! < 2^-67), minus lo * sin(hi) ~ lo * hi.
template <class D>
[[gnu::always_inline]] inline D cosKernel(D hi, D lo) {
  const D u = hi * hi;
  const D p =
      D(1.0 / 24.0) +
      u * (D(-1.0 / 720.0) +
           u * (D(1.0 / 40320.0) +
                u * (D(-1.0 / 3628800.0) +
                     u * (D(1.0 / 479001600.0) +
                          u * (D(-1.0 / 87178291200.0) +
                               u * (D(1.0 / 20922789888000.0) + u * D(-1.0 / 6402373705728000.0)))))));
  return D(1.0) + (u * (D(-0.5) + u * p) - hi * lo);
}

// x less a whole number k of quarter turns, for |x| < kReduceLimit.
// Cody-Waite reduction: k = round(x 2/pi), r = x - k pi/2 in three steps
// (the first exact), kept as hi + lo. The low 32 bits of `rounded` hold k
// (two's complement): its quadrant.
template <class D>
struct QuarterTurns {
  D hi, lo, rounded;
};

template <class D>
[[gnu::always_inline]] inline QuarterTurns<D> reduceQuarterTurns(D x) {
  const D rounded = x * D(kTwoOverPi) + D(kRoundMagic);
  const D k = rounded - D(kRoundMagic);
  const D r1 = x - k * D(kHalfPi1);
  const D w = k * D(kHalfPi2);
  const D h = r1 - w;
  const D t = ((r1 - h) - w) - k * D(kHalfPi3);
  // Renormalise, so that |lo| <= ulp(hi)/2 as the kernels assume.
  const D hi = h + t;
  const D lo = (h - hi) + t;
  return {hi, lo, rounded};
}

// sin(x + quadrantShift * pi/2): the reduction, then the quadrant k + shift
// picks the kernel and the sign. Apart from the two rare branches (zero,
// huge or non-finite x) the path is straight-line.
inline double sinQuadrant(double x, int quadrantShift) {
  if (!(std::fabs(x) < kReduceLimit)) {
    if (!isFinite(x)) return kNaN;
    x = std::fmod(x, kTwoPi);
  }
  const QuarterTurns<double> r = reduceQuarterTurns(x);
  const auto quadrant = static_cast<std::uint32_t>(bitCast<std::uint64_t>(r.rounded)) +
                        static_cast<std::uint32_t>(quadrantShift);
  const double v = (quadrant & 1u) ? cosKernel(r.hi, r.lo) : sinKernel(r.hi, r.lo);
  return (quadrant & 2u) ? -v : v;
}

// 2^f for |f| <= 1/2: e^g with g = f ln 2 by its Taylor series to g^13/13!
// (first omitted term below 2^-58 for |g| <= 0.347).
inline double exp2Kernel(double f) {
  const double g = f * kLn2;
  double p = 1.0 / 6227020800.0;
  constexpr double kInverseFactorials[] = {
      1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0,
      1.0 / 5040.0,      1.0 / 720.0,      1.0 / 120.0,     1.0 / 24.0,     1.0 / 6.0,
      1.0 / 2.0,         1.0,              1.0};
  for (double c : kInverseFactorials) p = p * g + c;
  return p;
}

// 2^n for -1022 <= n <= 1023, built from its bits.
inline double powerOfTwo(int n) {
  return bitCast<double>(static_cast<std::uint64_t>(n + 1023) << 52);
}

// log2 m for m in [sqrt(1/2), sqrt(2)]: with s = (m - 1)/(m + 1), |s| <= 0.172,
//   ln m = 2 atanh s = 2 (s + s^3/3 + s^5/5 + ... + s^21/21),
// the first omitted term below 2^-55 relative.
inline double log2Kernel(double m) {
  const double s = (m - 1.0) / (m + 1.0);
  const double v = s * s;
  double p = 1.0 / 21.0;
  constexpr double kOddInverses[] = {1.0 / 19.0, 1.0 / 17.0, 1.0 / 15.0, 1.0 / 13.0, 1.0 / 11.0,
                                     1.0 / 9.0,  1.0 / 7.0,  1.0 / 5.0,  1.0 / 3.0};
  for (double c : kOddInverses) p = p * v + c;
  return kTwoOverLn2 * (s + s * (v * p));
}

// atan z for 0 <= z <= 1: two half-angle steps z -> z / (1 + sqrt(1 + z^2))
// bring z below tan(pi/16) ~ 0.199, where the series
//   atan z = z - z^3/3 + z^5/5 - ... - z^23/23
// has its first omitted term below 2^-55 relative; the angle is then 4 times.
inline double atanUnit(double z) {
  z = z / (1.0 + std::sqrt(1.0 + z * z));
  z = z / (1.0 + std::sqrt(1.0 + z * z));
  const double v = z * z;
  double p = -1.0 / 23.0;
  constexpr double kAlternatingInverses[] = {1.0 / 21.0, -1.0 / 19.0, 1.0 / 17.0, -1.0 / 15.0,
                                             1.0 / 13.0, -1.0 / 11.0, 1.0 / 9.0,  -1.0 / 7.0,
                                             1.0 / 5.0,  -1.0 / 3.0};
  for (double c : kAlternatingInverses) p = p * v + c;
  return 4.0 * (z + z * (v * p));
}

inline bool isOddInteger(double y) {
  return std::fabs(y) < 0x1p53 && std::floor(y) == y && std::floor(y * 0.5) * 2.0 != y;
}

}  // namespace detail

inline double sin(double x) { return x == 0.0 ? x : detail::sinQuadrant(x, 0); }
inline double cos(double x) { return detail::sinQuadrant(x, 1); }
inline float sin(float x) { return detail::toFloat(sin(static_cast<double>(x))); }
inline float cos(float x) { return detail::toFloat(cos(static_cast<double>(x))); }

inline double exp2(double x) {
  if (detail::isNaN(x)) return kNaN;
  if (x >= 1024.0) return HUGE_VAL;
  if (x < -1076.0) return 0.0;
  const double n = (x + detail::kRoundMagic) - detail::kRoundMagic;
  const double p = detail::exp2Kernel(x - n);
  // Two steps, so that 2^1024 and the subnormal range need no special case.
  const int e = static_cast<int>(n);
  const int e1 = e / 2;
  return p * detail::powerOfTwo(e1) * detail::powerOfTwo(e - e1);
}
inline float exp2(float x) { return detail::toFloat(exp2(static_cast<double>(x))); }

inline double log2(double x) {
  if (detail::isNaN(x) || x < 0.0) return kNaN;
  if (x == 0.0) return -HUGE_VAL;
  if (x == HUGE_VAL) return x;
  int scaleExponent = 0;
  if (x < 0x1p-1022) {
    x *= 0x1p54;
    scaleExponent = -54;
  }
  const auto bits = detail::bitCast<std::uint64_t>(x);
  int e = static_cast<int>(bits >> 52) - 1023 + scaleExponent;
  double m = detail::bitCast<double>((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
  if (m > detail::kSqrt2) {
    m *= 0.5;
    ++e;
  }
  return static_cast<double>(e) + detail::log2Kernel(m);
}
inline float log2(float x) { return detail::toFloat(log2(static_cast<double>(x))); }

inline double pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (detail::isNaN(x) || detail::isNaN(y)) return kNaN;
  const bool negative = std::signbit(x) && detail::isOddInteger(y);
  if (x < 0.0 && std::floor(y) != y) return kNaN;
  const double ax = std::fabs(x);
  double r;
  if (ax == 0.0) {
    r = y > 0.0 ? 0.0 : HUGE_VAL;
  } else if (ax == HUGE_VAL) {
    r = y > 0.0 ? HUGE_VAL : 0.0;
  } else if (std::fabs(y) == HUGE_VAL) {
    r = ax == 1.0 ? 1.0 : ((ax > 1.0) == (y > 0.0) ? HUGE_VAL : 0.0);
  } else {
    r = exp2(y * log2(ax));
  }
  return negative ? -r : r;
}
inline float pow(float x, float y) {
  return detail::toFloat(pow(static_cast<double>(x), static_cast<double>(y)));
}

inline double atan2(double y, double x) {
  if (detail::isNaN(x) || detail::isNaN(y)) return kNaN;
  const double ay = std::fabs(y), ax = std::fabs(x);
  const bool left = std::signbit(x);
  double a;
  if (ay == 0.0 && ax == 0.0) {
    a = left ? detail::kPi : 0.0;
  } else if (ay == HUGE_VAL || ax == HUGE_VAL) {
    if (ay != HUGE_VAL) a = left ? detail::kPi : 0.0;
    else if (ax != HUGE_VAL) a = detail::kHalfPi;
    else a = left ? detail::kThreeQuarterPi : detail::kQuarterPi;
  } else {
    a = ay <= ax ? detail::atanUnit(ay / ax)
                 : (detail::kHalfPi - detail::atanUnit(ax / ay)) + detail::kHalfPiLo;
    if (left) a = (detail::kPi - a) + detail::kPiLo;
  }
  return std::signbit(y) ? -a : a;
}
inline float atan2(float y, float x) {
  return detail::toFloat(atan2(static_cast<double>(y), static_cast<double>(x)));
}

}  // namespace pmath
