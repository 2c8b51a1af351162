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
#include "music/sample_steps.h"
#include "music/synth_modes.h"
#include "music/synth_scratch.h"
#include "music/synth_unit.h"
#include "music/unit_records.h"

// Waveforms: sine, pulse, none, triangle, stepped noise, cycle noise.
// Triangle and pulse are averaged over each sample's phase interval
// (wave_samples.h); sine is the triangle bent by y -> sin(pi*y/2).
//
// A block runs in three steps, which the voice lane renderer also drives
// one by one: beginBlock (phase limits, glide, modulation into the ramps),
// renderWave (the samples) and endBlock (the second glide).
class Oscillator : public SynthUnit {
 public:
  using Params = OscillatorRecord;

  Oscillator(SynthScratch* scratch, const ModulatorTable* modulators, const Oscillator* previous)
      : SynthUnit(UnitContainer), previous(previous), scratch_(scratch), modulators_(modulators) {}

  void load(SynthStream& in) override;
  // Acts on NoteOn only: aims the pitch at the note.
  void event(int type, std::uint32_t value) override;
  // Writes n samples into destination (and the shared oscillator buffers).
  // Without writeWrap the plain path leaves the wrap buffer alone, for
  // chains in which nothing reads it.
  void render(int n, float* destination, bool writeWrap = true);

  // Start values and per-sample increments of the ramped block values, and
  // whether the block runs the modulated path (FM or sync from the previous
  // oscillator).
  struct Ramps {
    float step, shape, fm;
    float dStep, dShape, dFm;
    bool modulated;
    void advance() {
      step += dStep;
      shape += dShape;
      fm += dFm;
    }
  };
  Ramps beginBlock(int n);
  // The waveform (sine already bent) into out[0..n), its cycle wraps into
  // wrap: the shared buffers, or a lane's own copies.
  void renderWave(int n, Ramps& r, float* out, float* wrap, bool writeWrap);
  void endBlock() { glide(); }
  // Plain-path cycle noise of up to kMaxTogether oscillators side by side,
  // each as renderWave would render it alone: oscillator j writes sample i
  // and its wrap at i*stride + lanes[j]. Their generators are serial
  // chains, so interleaving them lets the chains overlap.
  static constexpr int kMaxTogether = 16;
  static void renderCycleNoiseTogether(Oscillator* const* oscillators, const Ramps* ramps, const int* lanes,
                                       int count, int n, float* out, float* wrap, int stride);

  Params params;
  float currentStep = 0.0f;  // phase increment per sample
  float targetStep = 0.0f;
  float phase = 0.0f;
  float previousPhase = 0.0f;
  std::int32_t noiseSeed = 1;
  const Oscillator* const previous;

 private:
  // The plain path's phase over the block, from the phases and the ramps.
  dsp::PlainPhase<float> plainPhase(const Ramps& r) const;
  void glide();
  static float nextNoise(std::int32_t& seed);
  float noise() { return nextNoise(noiseSeed); }
  void reseed(float shape);
  template <Waveform Wave>
  float sampleAt(float p, float c, float s);
  template <Waveform Wave, bool WriteWrap>
  void renderPlain(int n, const Ramps& r, float* out, float* wrap);
  template <Waveform Wave>
  void renderModulated(int n, Ramps& r, float* out, float* wrap);
  void renderSteppedNoise(int n, float shape, float* out);

  SynthScratch* scratch_;
  const ModulatorTable* modulators_;
};
