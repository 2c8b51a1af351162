// synth_scratch.h: buffers and state shared by every voice of one synth.
//
// Voices render one after the other, never concurrently, so they can share
// their scratch memory: work buffers 1 and 2 are every voice's A and B,
// work buffer 3 holds the instrument being mixed, and the oscillator
// buffers pass each oscillator's output and cycle wraps on to the next
// oscillator of its voice. Stepped-noise oscillators all step one common
// 8-bit counter and share the value it holds, and the random Lfos draw
// from one sequence, in the order the voices tick.
//
//     SynthScratch scratch;
//     scratch.resize(661);    // before rendering blocks of 661 samples
#pragma once

#include <cstdint>
#include <vector>

#include "music/synth_random.h"

struct SynthScratch {
  std::vector<float> work1, work2, work3;
  // Output of the oscillator that rendered last.
  std::vector<float> oscillatorOut;
  // Per sample: the part of a cycle left over where the phase wrapped, or -1.
  std::vector<float> oscillatorWrap;
  std::uint8_t noiseCounter = 0;
  float noiseHeld = 0.0f;
  SynthRandom random;
  // Whether some voice reads the oscillator buffers as another voice left
  // them (Voice::ChainNeeds). While none does, chains that do not follow
  // wraps skip writing them. The synth sets it every block; on its own a
  // voice assumes the worst.
  bool sharedReaders = true;

  void resize(int n) {
    for (std::vector<float>* b : {&work1, &work2, &work3, &oscillatorOut, &oscillatorWrap}) {
      b->assign(static_cast<std::size_t>(n), 0.0f);
    }
  }
};
