// voice_effects.h: the mono effects in a voice's chain, and the distortion
// that also serves as an instrument's insert.
//
//     Filter filter;                  // low-pass by default
//     filter.setModulators(&voice.modulators);
//     filter.resizeBlock(661);
//     filter.process(samples);        // one block, in place
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "music/modulators.h"
#include "music/synth_modes.h"
#include "music/synth_unit.h"
#include "music/unit_records.h"

class VoiceEffect : public SynthUnit {
 public:
  using SynthUnit::SynthUnit;
  // Transforms one block of `blockSize` samples in place.
  virtual void process(float* buffer) = 0;
  virtual void resizeBlock(int n) { blockSize = n; }
  virtual std::unique_ptr<VoiceEffect> cloneParameters() const = 0;
  // The voice's control sources, for effects that are modulated.
  virtual void setModulators(const ModulatorTable*) {}

  std::int32_t blockSize = 1;
};

// Filter: the two-integrator state-variable filter. Two integrators in a
// loop, one from the high-pass to the band-pass and one from the band-pass
// to the low-pass, with the band-pass fed back through the damping:
//
//     low  += f*band
//     high  = gain*x - low - damp*band        damp = 1 - resonance
//     band += f*high
//
// f is used directly as the integrators' coefficient (about 2*sin(pi*fc/fs)
// for a cutoff fc, so 0.1 is near 700 Hz) rather than derived from a
// frequency, which keeps the per-sample cost at two multiplies per
// integrator. One state gives all four responses (FilterMode): low, high,
// band or low + high, the notch; any other mode runs the filter and passes
// the samples on unchanged. Less damping means a sharper resonant peak at
// the cutoff. f is the base cutoff plus slot 0's source (scaled by slot
// 2's) plus slot 1's, limited to kMinCutoff..kMaxCutoff, where the loop
// stays stable, and it ramps across the block from its start to its end
// value.
class Filter : public VoiceEffect {
 public:
  using Params = FilterRecord;

  // The coefficients of one block: f from its start value by df per sample.
  struct Block {
    float f, df, gain, damp;
  };

  Filter() : VoiceEffect(UnitFilter) {}
  void load(SynthStream& in) override;
  void process(float* buffer) override;
  // The block's coefficients, from the modulators' current levels.
  Block block() const;
  std::unique_ptr<VoiceEffect> cloneParameters() const override;
  void setModulators(const ModulatorTable* table) override { modulators_ = table; }

  Params params;
  float low = 0.0f;
  float band = 0.0f;

 private:
  const ModulatorTable* modulators_ = nullptr;
};

// Distortion: a waveshaper on b = gain*x.
//   Clip    hard clip:  gain*level*x limited to -level..level
//   Soft    soft:       level*y(b), y(b) = b*(12b^2 + 144)/(b^4 + 60b^2 + 144):
//                       within 1% of tanh(b) up to |b| = 4 and highest
//                       (0.99) at |b| = 2*sqrt(3), then falling back towards
//                       0 as about 12/b (y(10) = 0.83, y(64) = 0.19), so a
//                       large drive folds loud samples back down instead of
//                       flattening them
//   Sine    sine fold:  level*sin(b)
class Distortion : public VoiceEffect {
 public:
  using Params = DistortionRecord;

  Distortion() : VoiceEffect(UnitDistortion) {}
  void load(SynthStream& in) override;
  void process(float* buffer) override;
  std::unique_ptr<VoiceEffect> cloneParameters() const override;

  Params params;
};

// The voice effect for a type code of the block (5 or 6), or none.
std::unique_ptr<VoiceEffect> createVoiceEffect(int type);
