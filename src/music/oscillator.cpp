#include "music/oscillator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/portable_math.h"
#include "music/record_reader.h"
#include "music/sample_steps.h"
#include "music/synth_stream.h"
#include "music/wave_samples.h"

namespace {

// A note's phase increment is 2^(note/12) * 22.5 Hz / 44,100 Hz, in the
// factors the synthesizer uses: 1/12 rounded to float, note 0 at 22.5 Hz
// (so note 51 at ratio 1 is 428 Hz), one sample period.
constexpr float kSemitone = 0.083333336f;
constexpr float kBaseFrequency = 22.5f;
constexpr float kSamplePeriod = 0.000022675737f;
// The noise generator's seed runs over 1..2^31 - 2; 2^-30 maps it to 0..2,
// less 1 to -1..1.
constexpr float kNoiseScale = 1.0f / 1073741824.0f;  // 2^-30
// Cycle noise reseeds from its shape (0..1) scaled to 0..2^27, so nearby
// shapes still pick unrelated sequences.
constexpr float kCycleSeedScale = 134217728.0f;  // 2^27
// Stepped noise turns its shape (0..1) into an 8-bit hold mask.
constexpr int kNoiseStepRange = 255;

// Float to int by truncation, saturating instead of overflowing for the
// out-of-range values that a wildly modulated shape can reach.
std::int32_t truncToInt(float x) {
  if (!(x > -2147483648.0f)) return x != x ? 0 : std::numeric_limits<std::int32_t>::min();
  if (x >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(x);
}

}  // namespace

void Oscillator::load(SynthStream& in) { readRecord(in, params); }

void Oscillator::event(int type, std::uint32_t value) {
  if (type != NoteOn) return;
  const float semitones = static_cast<float>(params.transpose + static_cast<int>(noteOf(value)));
  targetStep = pmath::exp2(semitones * kSemitone) * kBaseFrequency * kSamplePeriod;
}

// One-pole portamento: each application covers (1 - glide) of the distance.
void Oscillator::glide() {
  currentStep = (1.0f - params.glide) * targetStep + params.glide * currentStep;
}

// Park-Miller minimal standard generator, seed = 16807*seed mod (2^31 - 1),
// with Schrage's factorisation so that no product leaves 32 bits. Returns
// the seed scaled to -1..1.
float Oscillator::nextNoise(std::int32_t& seed) {
  seed = 16807 * (seed % 127773) - 2836 * (seed / 127773);
  if (seed < 0) seed += 2147483647;
  return static_cast<float>(seed) * kNoiseScale - 1.0f;
}

// Cycle noise restarts its sequence at every cycle, so it repeats at the
// oscillator's pitch; the shape picks the sequence.
void Oscillator::reseed(float shape) { noiseSeed = truncToInt(shape * kCycleSeedScale); }

void Oscillator::render(int n, float* destination, bool writeWrap) {
  Ramps r = beginBlock(n);
  float* out = scratch_->oscillatorOut.data();
  renderWave(n, r, out, scratch_->oscillatorWrap.data(), writeWrap);
  std::memcpy(destination, out, sizeof(float) * static_cast<std::size_t>(n));
  endBlock();
}

Oscillator::Ramps Oscillator::beginBlock(int n) {
  if (phase > 1.0f) phase = 0.0f;
  if (previousPhase > 1.0f) previousPhase = 0.0f;

  float shape0 = params.shape, shape1 = params.shape;
  float fm0 = params.fmAmount, fm1 = params.fmAmount;
  const float k = static_cast<float>(params.ratio) * (1.0f + params.detune);
  float step0 = k * currentStep;
  glide();
  float step1 = k * currentStep;

  float m0[6], m1[6];
  for (int i = 0; i < 6; ++i) {
    const ModulationSlot& slot = params.slots[i];
    const Modulator* source = slot.amount != 0.0f ? modulators_->find(slot.source) : nullptr;
    m0[i] = source ? source->value * slot.amount : 0.0f;
    m1[i] = source ? source->next * slot.amount : 0.0f;
  }
  shape0 = shape0 + m0[0] + m0[1];
  shape1 = shape1 + m1[0] + m1[1];
  step0 = step0 * (1.0f + m0[2] + m0[3]);
  step1 = step1 * (1.0f + m1[2] + m1[3]);
  fm0 = fm0 + m0[4] + m0[5];
  fm1 = fm1 + m1[4] + m1[5];

  const float nf = static_cast<float>(n);
  const bool modulated = previous && (fm0 != 0.0f || fm1 != 0.0f || params.sync);
  return {step0, shape0, fm0, (step1 - step0) / nf, (shape1 - shape0) / nf, (fm1 - fm0) / nf, modulated};
}

void Oscillator::renderWave(int n, Ramps& r, float* out, float* wrap, bool writeWrap) {
  constexpr Waveform kTriangle = Waveform::Triangle, kPulse = Waveform::Pulse, kNoise = Waveform::CycleNoise;
  switch (params.waveform) {
    case Waveform::Sine:
    case Waveform::Triangle:
      if (r.modulated) {
        renderModulated<kTriangle>(n, r, out, wrap);
      } else {
        writeWrap ? renderPlain<kTriangle, true>(n, r, out, wrap) : renderPlain<kTriangle, false>(n, r, out, wrap);
      }
      break;
    case Waveform::Pulse:
      if (r.modulated) {
        renderModulated<kPulse>(n, r, out, wrap);
      } else {
        writeWrap ? renderPlain<kPulse, true>(n, r, out, wrap) : renderPlain<kPulse, false>(n, r, out, wrap);
      }
      break;
    case Waveform::CycleNoise:
      if (r.modulated) {
        renderModulated<kNoise>(n, r, out, wrap);
      } else {
        writeWrap ? renderPlain<kNoise, true>(n, r, out, wrap) : renderPlain<kNoise, false>(n, r, out, wrap);
      }
      break;
    case Waveform::SteppedNoise:
      renderSteppedNoise(n, r.shape, out);
      break;
    default:
      break;
  }
  if (params.waveform == Waveform::Sine) {
    for (int i = 0; i < n; ++i) out[i] = sineSample(out[i]);
  }
}

void Oscillator::renderCycleNoiseTogether(Oscillator* const* oscillators, const Ramps* ramps, const int* lanes,
                                          int count, int n, float* out, float* wrap, int stride) {
  dsp::PlainPhase<float> phases[kMaxTogether];
  std::int32_t seed[kMaxTogether];
  count = std::min(count, kMaxTogether);
  for (int j = 0; j < count; ++j) {
    phases[j] = oscillators[j]->plainPhase(ramps[j]);
    seed[j] = oscillators[j]->noiseSeed;
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < count; ++j) {
      const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(lanes[j]);
      const dsp::PlainPhase<float>::Sample s = phases[j].next();
      wrap[at] = dsp::wrapValue<float>(s);
      if (s.wrapped) seed[j] = truncToInt(s.shape * kCycleSeedScale);
      out[at] = nextNoise(seed[j]);
    }
  }
  for (int j = 0; j < count; ++j) {
    oscillators[j]->previousPhase = phases[j].previous, oscillators[j]->phase = phases[j].phase;
    oscillators[j]->noiseSeed = seed[j];
  }
}

// Sample value of the phase-driven waveforms (sine is bent afterwards).
template <Waveform Wave>
float Oscillator::sampleAt(float p, float c, float s) {
  if constexpr (Wave == Waveform::Pulse) {
    return pulseSample(p, c, s);
  } else if constexpr (Wave == Waveform::CycleNoise) {
    return noise();
  } else {
    return triangleSample(p, c, s);
  }
}

dsp::PlainPhase<float> Oscillator::plainPhase(const Ramps& r) const {
  return {previousPhase, phase, r.step, r.shape, r.dStep, r.dShape};
}

// Unmodulated: wrap, sample, advance by the step.
template <Waveform Wave, bool WriteWrap>
void Oscillator::renderPlain(int n, const Ramps& r, float* out, float* wrap) {
  dsp::PlainPhase<float> ph = plainPhase(r);
  for (int i = 0; i < n; ++i) {
    const dsp::PlainPhase<float>::Sample s = ph.next();
    if constexpr (WriteWrap) wrap[i] = dsp::wrapValue<float>(s);
    if constexpr (Wave == Waveform::CycleNoise) {
      if (s.wrapped) reseed(s.shape);
    }
    out[i] = sampleAt<Wave>(s.p, s.c, s.shape);
  }
  previousPhase = ph.previous;
  phase = ph.phase;
}

// Frequency-modulated or synced by the previous oscillator: its sample in
// the shared buffer scales the advance, and where it wrapped (the wrap
// buffer holds the fraction) this phase may jump to that fraction too
// (dsp::ModulatedPhase). Both buffers are read at a sample before this
// oscillator overwrites them there.
template <Waveform Wave>
void Oscillator::renderModulated(int n, Ramps& r, float* out, float* wrap) {
  const bool follows = traitsOf(Wave).followsWraps || params.sync;
  dsp::ModulatedPhase<float> ph{previousPhase, phase,   r.step, r.shape, r.fm,
                                r.dStep,       r.dShape, r.dFm,  follows, Wave == Waveform::Pulse};
  for (int i = 0; i < n; ++i) {
    const dsp::ModulatedPhase<float>::Sample s = ph.next(out[i], wrap[i]);
    wrap[i] = s.wrap;
    if constexpr (Wave == Waveform::CycleNoise) {
      if (s.jumped) reseed(s.shape);
    }
    out[i] = sampleAt<Wave>(s.p, s.c, s.shape);
  }
  previousPhase = ph.previous;
  phase = ph.phase;
  r.step = ph.step, r.shape = ph.shape, r.fm = ph.fm;
}

// Sample and hold on the synth-wide counter: a new value whenever the
// counter's bits under the mask are all clear, so a larger shape holds each
// value longer, up to 256 samples. Pitch plays no part.
void Oscillator::renderSteppedNoise(int n, float shape, float* out) {
  const std::uint8_t mask = static_cast<std::uint8_t>(truncToInt(shape * kNoiseStepRange) & 0xFF);
  std::uint8_t counter = scratch_->noiseCounter;
  float held = scratch_->noiseHeld;
  for (int i = 0; i < n; ++i) {
    if ((counter & mask) == 0) held = noise();
    out[i] = held;
    ++counter;
  }
  scratch_->noiseCounter = counter;
  scratch_->noiseHeld = held;
}
