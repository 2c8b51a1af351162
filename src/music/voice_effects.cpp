/*
 * Implements the in-place block effects that a voice runs over its mono mix, and the factory that
 * makes them from a type code. A filter first turns modulator levels into a start coefficient and
 * a per-sample step, then runs a loop specialised for its mode, carrying its two integrators from
 * block to block. The distortion keeps no running state. Modulators must be ticked and the block
 * size set before processing.
 */
#include "music/voice_effects.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/portable_math.h"
#include "music/record_reader.h"
#include "music/sample_steps.h"
#include "music/synth_stream.h"

namespace {
// The coefficient's limits: 1 keeps the loop stable for every resonance
// from 0 to 1, and the floor (about 28 Hz) keeps a sweep that falls below
// zero from freezing the filter.
constexpr float kMinCutoff = 0.004f;
constexpr float kMaxCutoff = 1.0f;

// A mode past the named ones: it runs the filter and leaves the samples as
// they are.
constexpr FilterMode kUnknownMode = static_cast<FilterMode>(std::size(kFilterModeTraits));

// One block of the state-variable filter with the mode fixed for the whole
// block.
template <FilterMode Mode>
void filterBlock(float* x, int n, const Filter::Block& b, float& low, float& band) {
  // At most one flag is true, and none for kUnknownMode, so the response is chosen at compile
  // time, not per sample.
  constexpr dsp::FilterModes<bool> kModes{Mode == FilterMode::LowPass, Mode == FilterMode::HighPass,
                                          Mode == FilterMode::BandPass, Mode == FilterMode::Notch};
  dsp::FilterStep<float> filter{b.f, b.df, b.gain, b.damp, low, band};
  for (int i = 0; i < n; ++i) x[i] = dsp::filterOutput(kModes, filter.next(x[i]), x[i]);
  // Only the integrators carry over; the coefficient is recomputed from the modulators for each
  // block.
  low = filter.low;
  band = filter.band;
}
}  // namespace

// --- Filter -----------------------------------------------------------------

void Filter::load(SynthStream& in) { readRecord(in, params); }

Filter::Block Filter::block() const {
  const Modulator* sources[3] = {nullptr, nullptr, nullptr};
  for (int i = 0; i < 3; ++i) {
    const ModulationSlot& slot = params.slots[i];
    // A slot with zero amount, or without a table, stays null and adds nothing.
    if (modulators_ && slot.amount != 0.0f) sources[i] = modulators_->find(slot.source);
  }
  float f0 = 0.0f, f1 = 0.0f;
  if (const Modulator* m = sources[0]) {
    const float a0 = params.slots[0].amount;
    f0 = m->value * a0;
    f1 = m->next * a0;
    // Slot 2 only scales slot 0, so it has no effect without that source. With a2 = 0.25 and a
    // level of 0.5 the factor is 0.75 + 0.125 = 0.875.
    if (const Modulator* s = sources[2]) {
      const float a2 = params.slots[2].amount;
      f0 *= (1.0f - a2) + s->value * a2;
      f1 *= (1.0f - a2) + s->next * a2;
    }
  }
  if (const Modulator* m = sources[1]) {
    const float a1 = params.slots[1].amount;
    f0 += m->value * a1;
    f1 += m->next * a1;
  }
  f0 += params.cutoff;
  f1 += params.cutoff;
  // Limiting both ends keeps the straight ramp between them in range too.
  f0 = std::clamp(f0, kMinCutoff, kMaxCutoff);
  f1 = std::clamp(f1, kMinCutoff, kMaxCutoff);

  // For example, 0.1 rising to 0.6 over 100 samples gives df = 0.005. blockSize must not be 0.
  return {f0, (f1 - f0) / static_cast<float>(blockSize), params.inputGain, 1.0f - params.resonance};
}

void Filter::process(float* x) {
  const Block b = block();
  const int n = blockSize;
  switch (params.mode) {
    case FilterMode::LowPass: return filterBlock<FilterMode::LowPass>(x, n, b, low, band);
    case FilterMode::HighPass: return filterBlock<FilterMode::HighPass>(x, n, b, low, band);
    case FilterMode::BandPass: return filterBlock<FilterMode::BandPass>(x, n, b, low, band);
    case FilterMode::Notch: return filterBlock<FilterMode::Notch>(x, n, b, low, band);
    default: return filterBlock<kUnknownMode>(x, n, b, low, band);
  }
}

// The integrators start at zero; the caller must still set the modulator table and block size, as
// Voice::appendEffect does.
std::unique_ptr<VoiceEffect> Filter::cloneParameters() const {
  auto copy = std::make_unique<Filter>();
  copy->params = params;
  return copy;
}

// --- Distortion -------------------------------------------------------------

void Distortion::load(SynthStream& in) { readRecord(in, params); }

void Distortion::process(float* x) {
  const float gain = params.gain, level = params.level;
  const int n = blockSize;
  switch (params.mode) {
    case DistortionMode::Clip: {
      // With gain 4 and level 0.5, gainLevel is 2: 0.1 becomes 0.2, while 0.4 would give 0.8 and
      // stops at 0.5.
      const float gainLevel = gain * level, negLevel = -level;
      for (int i = 0; i < n; ++i) x[i] = dsp::clip(x[i], gainLevel, level, negLevel);
      break;
    }
    case DistortionMode::Soft:
      for (int i = 0; i < n; ++i) x[i] = dsp::soft(x[i], gain, level);
      break;
    case DistortionMode::Sine:
      for (int i = 0; i < n; ++i) x[i] = level * pmath::sin(gain * x[i]);
      break;
    default:
      break;
  }
}

std::unique_ptr<VoiceEffect> Distortion::cloneParameters() const {
  auto copy = std::make_unique<Distortion>();
  copy->params = params;
  return copy;
}

// Null marks an unknown type, which Voice::load reports as a stream failure.
std::unique_ptr<VoiceEffect> createVoiceEffect(int type) {
  switch (type) {
    case UnitFilter:
      return std::make_unique<Filter>();
    case UnitDistortion:
      return std::make_unique<Distortion>();
    default:
      return nullptr;
  }
}
