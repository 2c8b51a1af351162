/*
 * A linear congruential generator over one 32-bit state per thread, so seeding or exchanging the
 * state affects only the calling thread.
 */
#include "platform/api/runtime_rand.h"

namespace platform {

namespace {
constexpr std::uint32_t kMultiplier = 214013u;
constexpr std::uint32_t kIncrement = 2531011u;
thread_local std::uint32_t tState = kRuntimeRandFirstState;
}  // namespace

void runtimeSrand(std::uint32_t seed) { tState = seed; }

std::uint32_t exchangeRuntimeRandState(std::uint32_t state) {
  const std::uint32_t previous = tState;
  tState = state;
  return previous;
}

int runtimeRand() {
  // Unsigned arithmetic wraps modulo 2^32; state 1 becomes 2745024.
  tState = tState * kMultiplier + kIncrement;
  return static_cast<int>((tState >> 16) & RUNTIME_RAND_MAX);
}

}  // namespace platform
