// runtime_rand.h: the runtime's srand/rand pair, reproduced exactly.
//
// The noise textures and the synthesizer's random modulators were tuned
// against one particular C runtime generator, so we carry our own copy
// instead of trusting the host's rand():
//
//     state = state * 214013 + 2531011      (mod 2^32)
//     rand  = (state >> 16) & 0x7FFF        (0 .. RUNTIME_RAND_MAX)
//
// Like that runtime, every thread has its own state, starting at seed 1:
// the music thread's draws never disturb the main thread's and vice versa.
//
//     platform::runtimeSrand(12);
//     int r = platform::runtimeRand();
#pragma once

#include <cstdint>

namespace platform {

constexpr int RUNTIME_RAND_MAX = 0x7FFF;

void runtimeSrand(std::uint32_t seed);
int runtimeRand();

}  // namespace platform
