// pcm.h: the synth's float output as 16-bit sound device samples.
//
//     interleavePcm(left, right, frames, out);   // out: L0 R0 L1 R1 ...
//
// The synth limits its output to -1..1, so sample = trunc(x*32767) always
// fits; a NaN (from a song whose numbers are not numbers) becomes silence
// instead of undefined behaviour.
#pragma once

#include <cstdint>

// The largest 16-bit sample, which an output of 1.0 becomes.
constexpr float kPcmFullScale = 32767.0f;

inline std::int16_t toPcm(float x) {
  if (!(x == x)) return 0;
  return static_cast<std::int16_t>(x * kPcmFullScale);
}

inline void interleavePcm(const float* left, const float* right, int frames, std::int16_t* out) {
  for (int i = 0; i < frames; ++i) {
    out[2 * i] = toPcm(left[i]);
    out[2 * i + 1] = toPcm(right[i]);
  }
}
