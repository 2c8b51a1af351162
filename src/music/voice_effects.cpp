#include "music/voice_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/portable_math.h"
#include "music/record_reader.h"
#include "music/synth_stream.h"

namespace {
// The coefficient's limits: 1 keeps the loop stable for every resonance
// from 0 to 1, and the floor (about 28 Hz) keeps a sweep that falls below
// zero from freezing the filter.
constexpr float kMinCutoff = 0.004f;
constexpr float kMaxCutoff = 1.0f;

// One block of the state-variable filter with the mode fixed for the whole
// block; a mode past the notch runs the filter and leaves the samples as
// they are.
template <int Mode>
void filterBlock(float* x, int n, float f, float df, float gain, float damp, float& low, float& band) {
  float lo = low, bp = band;
  for (int i = 0; i < n; ++i) {
    lo = lo + f * bp;
    const float hp = gain * x[i] - lo - damp * bp;
    bp = bp + f * hp;
    if constexpr (Mode == 0) x[i] = lo;
    if constexpr (Mode == 1) x[i] = hp;
    if constexpr (Mode == 2) x[i] = bp;
    if constexpr (Mode == 3) x[i] = lo + hp;
    f = f + df;
  }
  low = lo;
  band = bp;
}
}  // namespace

// --- Filter -----------------------------------------------------------------

void Filter::load(SynthStream& in) { readRecord(in, params); }

Filter::Block Filter::block() const {
  const Modulator* sources[3] = {nullptr, nullptr, nullptr};
  for (int i = 0; i < 3; ++i) {
    const ModulationSlot& slot = params.slots[i];
    if (modulators_ && slot.amount != 0.0f) sources[i] = modulators_->find(slot.source);
  }
  float f0 = 0.0f, f1 = 0.0f;
  if (const Modulator* m = sources[0]) {
    const float a0 = params.slots[0].amount;
    f0 = m->value * a0;
    f1 = m->next * a0;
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
  f0 = std::clamp(f0, kMinCutoff, kMaxCutoff);
  f1 = std::clamp(f1, kMinCutoff, kMaxCutoff);

  return {f0, (f1 - f0) / static_cast<float>(blockSize), params.inputGain, 1.0f - params.resonance};
}

void Filter::process(float* x) {
  const Block b = block();
  const int n = blockSize;
  switch (params.mode) {
    case FilterMode::LowPass: return filterBlock<0>(x, n, b.f, b.df, b.gain, b.damp, low, band);
    case FilterMode::HighPass: return filterBlock<1>(x, n, b.f, b.df, b.gain, b.damp, low, band);
    case FilterMode::BandPass: return filterBlock<2>(x, n, b.f, b.df, b.gain, b.damp, low, band);
    case FilterMode::Notch: return filterBlock<3>(x, n, b.f, b.df, b.gain, b.damp, low, band);
    default: return filterBlock<-1>(x, n, b.f, b.df, b.gain, b.damp, low, band);
  }
}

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
    case DistortionMode::Clip:
      for (int i = 0; i < n; ++i) {
        float y = gain * level * x[i];
        if (y > level) y = level;
        if (y < -level) y = -level;
        x[i] = y;
      }
      break;
    case DistortionMode::Soft:
      for (int i = 0; i < n; ++i) {
        const float b = gain * x[i];
        const float b2 = b * b;
        x[i] = level * b * (12.0f * b2 + 144.0f) / (b2 * b2 + 60.0f * b2 + 144.0f);
      }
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
