// random_stream.h: the engine's one deterministic random stream.
//
// An additive lagged generator on decimal arithmetic: 55 values modulo
// 10000, each new one the sum of the values 1 and 32 places back.
// Textures, meshes and effects all draw from this single global stream, so
// the content is reproduced only when start-up runs in its fixed order.
// (The noise tables and the synthesizer use the runtime library's rand
// instead, see platform/runtime_rand.h.)
//
//     randomSeed(2.0f);
//     int   n = randomNext(); // 0..999
//     float u = randomUnit(); // 0..1, 999 gives exactly 1.0f
#pragma once

#include <cstdint>

constexpr int kRandomStateSize = 55;

// randomNext() * this step; the float whose bits are 0x3A833405, so that
// 999 * step rounds to exactly 1.0f.
constexpr float kRandomUnitStep = 0.001001001f;

struct RandomStreamState {
  int32_t state[kRandomStateSize];
  int32_t j;
};

// Restarts the stream: j = 0, state[0] = truncate(s * 999.0) % 10000,
// state[k] = (mult(31, state[k - 1]) + 1) % 10000. Negative seeds give
// negative stream values; non-finite seeds start from 0.
void randomSeed(float s);

// j = (j + 1) % 55; state[j] = (state[j - 1] + state[j - 32]) % 10000
// (indices modulo 55); returns state[j] / 10.
int randomNext();

// randomNext() * kRandomUnitStep.
float randomUnit();

// p * q modulo 10000 computed on decimal halves so that nothing
// overflows: ((p1 q0 + p0 q1) % 100 * 100 + p0 q0) % 10000 with
// p = 100 p1 + p0, q = 100 q1 + q0 (truncating division).
int32_t mult(int32_t p, int32_t q);

// The current stream state, for inspection.
const RandomStreamState& randomStreamState();
