// oscillator.h: one tone generator of a voice.
//
// The oscillators of a voice form a chain. Each renders one block into the
// synth's shared oscillator buffer, which the next oscillator reads as its
// frequency-modulation input and whose cycle wraps it can hard-sync to.
//
//     Oscillator osc(&scratch, &voice.modulators, nullptr);
//     osc.event(NoteOn, 60);
//     osc.render(661, out);
//
// The phase counts cycles from 0 to 1. Pitch moves towards its target by a
// one-pole glide applied twice per block (once for the block's end value,
// once after it), and shape, step and FM depth ramp linearly across the
// block from their start to their end values.
#pragma once

#include <array>
#include <cstdint>

#include "music/modulators.h"
#include "music/synth_scratch.h"
#include "music/synth_unit.h"

// Waveforms: sine, pulse, none, triangle, stepped noise, cycle noise.
//
// Triangle and pulse are drawn with a one-sample average over the interval
// the phase covered since the previous sample (p to c), which rounds off
// their corners and tames aliasing. Triangle T(x) rises from -1 at 0 to +1
// at the shape s and falls back to -1 at 1; each straight piece of [p, c]
// counts its length times T at the piece's end:
//     p < s < c   ((s - p) + (c - s)*T(c)) / (c - p)
//     c < s < p   (-(1 - p) + c*T(c)) / (c + 1 - p)          (wrapped)
//     s < c < p   (-(1 - p) + s + (c - s)*T(c)) / (c + 1 - p)
//     otherwise   T(c)
// Pulse is -1 for the first s of a cycle, then +1:
//     p > s, c > s, p > c   1 - s/(c + 1 - p)
//     p < s < c             (c - 2s + p) / (c - p)
//     c <= s < p            (1 - c - p) / (c + 1 - p)
//     otherwise             the point value at c
// Sine is the triangle bent by y -> sin(pi*y/2).
class Oscillator : public SynthUnit {
 public:
  struct Slot {
    std::uint8_t source;
    float amount;
  };
  struct Params {
    float detune = 0.0f;
    float shape = 0.5f;
    std::uint8_t ratio = 2;
    std::int8_t transpose = 0;
    float glide = 0.0f;
    std::int32_t waveform = 3;
    bool sync = false;
    std::int32_t mixMode = 0;  // 0 crossfade, 1 ring modulation
    float mixAmount = 1.0f;
    float fmAmount = 0.0f;
    // Slots 0-1 add to the shape, 2-3 scale the step, 4-5 add to the FM.
    std::array<Slot, 6> slots{};
  };

  Oscillator(SynthScratch* scratch, const ModulatorTable* modulators, const Oscillator* previous)
      : SynthUnit(UnitContainer), previous(previous), scratch_(scratch), modulators_(modulators) {}

  void load(SynthStream& in) override;
  // Acts on NoteOn only: aims the pitch at the note.
  void event(int type, std::uint32_t value) override;
  // Writes n samples into destination (and the shared oscillator buffers).
  void render(int n, float* destination);

  Params params;
  float currentStep = 0.0f;  // phase increment per sample
  float targetStep = 0.0f;
  float phase = 0.0f;
  float previousPhase = 0.0f;
  std::int32_t noiseSeed = 1;
  const Oscillator* const previous;

 private:
  struct Ramps;
  void glide();
  float noise();
  void reseed(float shape);
  template <int Wave>
  float sampleAt(float p, float c, float s);
  template <int Wave>
  void renderPlain(int n, Ramps& r);
  template <int Wave>
  void renderModulated(int n, Ramps& r);
  void renderModulatedPulse(int n, Ramps& r);
  void renderSteppedNoise(int n, float shape);

  SynthScratch* scratch_;
  const ModulatorTable* modulators_;
};
