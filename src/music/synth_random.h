// synth_random.h: the synthesizer's own random sequence.
//
//     SynthRandom random;              // every synth starts from one state
//     int r = random.next();           // 0 .. SynthRandom::kMax
//
// The random Lfo levels were tuned against one C runtime's generator, the
// one platform/api/runtime_rand.h also reproduces for the noise textures:
//
//     state = state * 214013 + 2531011      (mod 2^32), first state 1
//     value = (state >> 16) & 0x7FFF
//
// Each synth holds its state (in its SynthScratch), so a render gives the
// same bits on any thread, whatever else that thread draws.
#pragma once

#include <cstdint>

class SynthRandom {
 public:
  static constexpr int kMax = 0x7FFF;

  int next() {
    state_ = state_ * kMultiplier + kIncrement;
    return static_cast<int>((state_ >> 16) & kMax);
  }

 private:
  static constexpr std::uint32_t kMultiplier = 214013u;
  static constexpr std::uint32_t kIncrement = 2531011u;
  std::uint32_t state_ = 1;
};
