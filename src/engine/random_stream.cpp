// random_stream.cpp: the additive lagged decimal generator.
#include "engine/random_stream.h"

#include <cmath>

namespace {

constexpr int32_t kModulus = 10000;
// The seed is spread over 0..9999 by this factor before the state is
// filled by the linear congruence state[k] = 31 state[k - 1] + 1.
constexpr double kSeedSpread = 999.0;
constexpr int32_t kFillMultiplier = 31;
// state[j] = state[j - 1] + state[j - kFarLag], indices modulo 55.
constexpr int kFarLag = 32;

RandomStreamState gStream{};

}  // namespace

int32_t mult(int32_t p, int32_t q) {
  const int32_t p1 = p / 100, p0 = p % 100;
  const int32_t q1 = q / 100, q0 = q % 100;
  return (((p1 * q0 + p0 * q1) % 100) * 100 + p0 * q0) % kModulus;
}

void randomSeed(float s) {
  gStream.j = 0;
  // truncate(s * 999) % 10000, computed in double so that no seed, however
  // large, overflows the integer conversion: removing whole multiples of
  // 10000 before truncating gives the same remainder.
  const double spread = std::fmod(std::trunc(static_cast<double>(s) * kSeedSpread),
                                  static_cast<double>(kModulus));
  gStream.state[0] = std::isfinite(spread) ? static_cast<int32_t>(spread) : 0;
  for (int k = 1; k < kRandomStateSize; ++k) {
    gStream.state[k] = (mult(kFillMultiplier, gStream.state[k - 1]) + 1) % kModulus;
  }
}

int randomNext() {
  int32_t* state = gStream.state;
  const int j = gStream.j = (gStream.j + 1) % kRandomStateSize;
  state[j] = (state[(j + kRandomStateSize - 1) % kRandomStateSize] +
              state[(j + kRandomStateSize - kFarLag) % kRandomStateSize]) %
             kModulus;
  return state[j] / 10;
}

float randomUnit() { return static_cast<float>(randomNext()) * kRandomUnitStep; }

const RandomStreamState& randomStreamState() { return gStream; }
