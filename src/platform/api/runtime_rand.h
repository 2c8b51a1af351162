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

// Where there are no threads (the browser), work that a thread of its own
// does elsewhere (the music's streaming) keeps that thread's sequence by
// swapping its state in around each piece and out again afterwards:
//
//     std::uint32_t music = platform::kRuntimeRandFirstState;
//     music = platform::exchangeRuntimeRandState(music);  // now the music's
//     ... render ...
//     music = platform::exchangeRuntimeRandState(music);  // the caller's again
constexpr std::uint32_t kRuntimeRandFirstState = 1;
std::uint32_t exchangeRuntimeRandState(std::uint32_t state);

}  // namespace platform
