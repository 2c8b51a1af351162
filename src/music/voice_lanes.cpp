#include "music/voice_lanes.h"

bool VoiceLanes::accepts(const Voice& voice) {
  const Voice::ChainNeeds needs = voice.chainNeeds();
  return !needs.readsShared && needs.steppedNoise <= 1;
}

#if ORMEL_VOICE_LANES

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "music/sample_steps.h"
#include "music/voice_effects.h"
#include "music/wave_samples.h"

namespace {

constexpr int kLanes = VoiceLanes::kLanes;
// The most registers a sample of a group takes: four packs of four lanes.
constexpr int kMaxPacks = kLanes / 4;
static_assert(kLanes <= Oscillator::kMaxTogether, "a group's cycle noise renders together");

std::size_t at(int sample, int stride, int lane) {
  return static_cast<std::size_t>(sample) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(lane);
}

struct OscillatorLevel {
  Oscillator* osc[kLanes] = {};
  Oscillator::Ramps ramps[kLanes] = {};
  bool inLanes[kLanes] = {};    // triangle, sine or pulse: the phase loops
  bool modulated[kLanes] = {};  // of those, the ones on the modulated path
  bool follows[kLanes] = {};    // that jump to the previous oscillator's wraps
  bool pulse[kLanes] = {};
  bool sine[kLanes] = {};
  bool alone[kLanes] = {};  // rendered by the scalar code on its own
  bool ahead[kLanes] = {};  // stepped noise, rendered before the chains
  bool keep[kLanes] = {};   // not in the phase loops, its O and W to be kept
};

// Effect e of every lane's chain: a filter, a clip or soft distortion, or
// nothing to do in the lanes (no effect e, or one that runs apart).
struct EffectLevel {
  Filter* filters[kLanes] = {};
  bool filtered[kLanes] = {};
  float f[kLanes] = {}, df[kLanes] = {}, gain[kLanes] = {}, damp[kLanes] = {};
  float low[kLanes] = {}, band[kLanes] = {};
  bool modes[4][kLanes] = {};
  float shapeGain[kLanes] = {}, gainLevel[kLanes] = {}, level[kLanes] = {}, negLevel[kLanes] = {};
  bool clip[kLanes] = {}, soft[kLanes] = {};
};

constexpr std::size_t kNoNoise = ~std::size_t{0};

}  // namespace

// Each lane's amplitude over the block: the envelope's level at the
// start, its step per sample and the smoothed level, carried over.
struct VoiceLanes::Amplitudes {
  float now[kLanes] = {}, step[kLanes] = {}, smoothed[kLanes] = {};
};

// The loops of one instruction set, [Q - 1] for Q packs (registers of
// `width` lanes) a sample. The phase loops by whether they write the
// wraps, the effect loops by whether they apply the amplitudes after the
// effects.
struct VoiceLanes::Kernels {
  using PhaseLoop = void (*)(OscillatorLevel&, int n, int stride, float* out, float* wraps);
  using MixLoop = void (*)(const OscillatorLevel&, int n, int stride, const float* out, float* mix);
  using EffectLoop = void (*)(EffectLevel&, int n, float* mix, Amplitudes* amp);
  using AddLoop = void (*)(const float* y, int n, float* const* outs, const int* order, int count);
  int width;
  PhaseLoop phase[kMaxPacks][2];
  PhaseLoop modulatedPhase[kMaxPacks][2];
  MixLoop mix[kMaxPacks];
  EffectLoop effects[kMaxPacks][2];
  AddLoop addLanes[kMaxPacks];
  void (*bendToSine)(float* samples, int n, int stride);
};

namespace {
using LaneKernels = VoiceLanes::Kernels;
using AmplitudeLanes = VoiceLanes::Amplitudes;

namespace sse2 {
#define ORMEL_LANE_SET 0
#include "music/voice_lane_kernels.inc"
#undef ORMEL_LANE_SET
}  // namespace sse2

// The same loops again for SSE4.1 and for AVX2, which the CPU is asked for
// once, when the first lanes are built.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse4.1"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse4.1")
#endif
namespace sse41 {
#define ORMEL_LANE_SET 1
#include "music/voice_lane_kernels.inc"
#undef ORMEL_LANE_SET
}  // namespace sse41
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#define ORMEL_LANE_SET 2
#include "music/voice_lane_kernels.inc"
#undef ORMEL_LANE_SET
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

LaneInstructions cpuBest() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return LaneInstructions::Avx2;
  return __builtin_cpu_supports("sse4.1") ? LaneInstructions::Sse41 : LaneInstructions::Sse2;
}

}  // namespace

LaneInstructions VoiceLanes::bestInstructions() {
  static const LaneInstructions best = cpuBest();
  return best;
}

// Each set's CPUs have the sets before it.
bool VoiceLanes::supports(LaneInstructions set) {
  return static_cast<int>(set) <= static_cast<int>(bestInstructions());
}

VoiceLanes::VoiceLanes() { useInstructions(bestInstructions()); }

void VoiceLanes::useInstructions(LaneInstructions set) {
  if (!supports(set)) set = LaneInstructions::Sse2;
  instructions_ = set;
  switch (set) {
    case LaneInstructions::Avx2: kernels_ = &avx2::kernels; break;
    case LaneInstructions::Sse41: kernels_ = &sse41::kernels; break;
    default: kernels_ = &sse2::kernels; break;
  }
}

void VoiceLanes::resize(int n) {
  n_ = n;
  for (std::vector<float>* b : {&mix_, &output_, &wraps_}) b->assign(static_cast<std::size_t>(n) * kLanes, 0.0f);
  for (std::vector<float>* b : {&laneOutput_, &laneWraps_, &laneMix_}) b->assign(static_cast<std::size_t>(n), 0.0f);
  noise_.assign(static_cast<std::size_t>(n) * kLanes, 0.0f);
}

void VoiceLanes::deinterleave(const std::vector<float>& from, int lane, std::vector<float>& to) const {
  for (int i = 0; i < n_; ++i) to[static_cast<std::size_t>(i)] = from[at(i, stride_, lane)];
}

void VoiceLanes::interleave(const std::vector<float>& from, int lane, std::vector<float>& to) const {
  for (int i = 0; i < n_; ++i) to[at(i, stride_, lane)] = from[static_cast<std::size_t>(i)];
}

void VoiceLanes::leaveSharedBuffers(SynthScratch& scratch, int voice) const {
  deinterleave(output_, laneOf_[voice], scratch.oscillatorOut);
  deinterleave(wraps_, laneOf_[voice], scratch.oscillatorWrap);
}

// The lanes hold the voices with the longest chains first, so that the
// lanes with an oscillator k are the first ones and a level's loops step
// only the packs that hold them; voices of one layer, whose chains are
// alike, stay side by side. Within a chain length the voices keep their
// order, and everything that depends on the order across voices (the
// stepped-noise counter, the sums into shared outputs) goes by the voices'
// order, not the lanes'.
void VoiceLanes::assignLanes(Voice* const* voices, int count) {
  count_ = count;
  int voiceOf[kLanes];
  for (int v = 0; v < count; ++v) {
    int l = v;
    for (; l > 0 && lanes_[l - 1]->oscillators.size() < voices[v]->oscillators.size(); --l) {
      lanes_[l] = lanes_[l - 1];
      voiceOf[l] = voiceOf[l - 1];
    }
    lanes_[l] = voices[v];
    voiceOf[l] = v;
  }
  for (int l = 0; l < count; ++l) laneOf_[voiceOf[l]] = l;
  const int width = kernels_->width;
  stride_ = (count + width - 1) / width * width;
}

void VoiceLanes::render(Voice* const* voices, float* const* outs, int count, bool writeWraps) {
  assignLanes(voices, count);
  renderSteppedNoise();
  renderOscillators(writeWraps);
  Amplitudes amp;
  for (int l = 0; l < count; ++l) {
    const Modulator& amplitude = *lanes_[l]->modulators.entries[0];
    amp.now[l] = amplitude.value;
    amp.step[l] = (amplitude.next - amp.now[l]) / static_cast<float>(n_);
    amp.smoothed[l] = lanes_[l]->smoothedAmplitude;
  }
  renderEffects(amp);
  for (int l = 0; l < count; ++l) lanes_[l]->smoothedAmplitude = amp.smoothed[l];
  kernels_->addLanes[stride_ / kernels_->width - 1](mix_.data(), n_, outs, laneOf_, count);
}

// The effect chains, effect e of every lane at a time: filters, clips and
// soft shapers in the lanes, any other effect (the sine shaper) on its
// lane alone. The last level's pass in the lanes applies the amplitudes
// too (a pass of its own when no level runs in the lanes).
void VoiceLanes::renderEffects(Amplitudes& amp) {
  const int q = stride_ / kernels_->width - 1;
  std::size_t levels = 0;
  for (int l = 0; l < count_; ++l) levels = std::max(levels, lanes_[l]->effects.size());
  bool amplified = false;
  for (std::size_t k = 0; k < levels; ++k) {
    EffectLevel e;
    bool any = false;
    for (int l = 0; l < count_; ++l) {
      if (k >= lanes_[l]->effects.size()) continue;
      VoiceEffect& effect = *lanes_[l]->effects[k];
      if (effect.unitType == UnitFilter) {
        Filter& filter = static_cast<Filter&>(effect);
        const Filter::Block block = filter.block();
        e.filters[l] = &filter;
        e.filtered[l] = true;
        e.f[l] = block.f, e.df[l] = block.df, e.gain[l] = block.gain, e.damp[l] = block.damp;
        e.low[l] = filter.low, e.band[l] = filter.band;
        const std::size_t mode = static_cast<std::size_t>(filter.params.mode);
        if (mode < std::size(kFilterModeTraits)) e.modes[mode][l] = true;
        any = true;
        continue;
      }
      const Distortion* distortion = effect.unitType == UnitDistortion ? static_cast<Distortion*>(&effect) : nullptr;
      if (distortion && traitsOf(distortion->params.mode).fitsInLanes) {
        const Distortion::Params& d = distortion->params;
        e.shapeGain[l] = d.gain, e.gainLevel[l] = d.gain * d.level, e.level[l] = d.level, e.negLevel[l] = -d.level;
        (d.mode == DistortionMode::Clip ? e.clip : e.soft)[l] = true;
        any = true;
        continue;
      }
      deinterleave(mix_, l, laneMix_);
      effect.process(laneMix_.data());
      interleave(laneMix_, l, mix_);
    }
    const bool last = k + 1 == levels;
    if (!any && !last) continue;
    kernels_->effects[q][last](e, n_, mix_.data(), &amp);
    amplified = amplified || last;
    for (int l = 0; l < count_; ++l) {
      if (e.filters[l]) e.filters[l]->low = e.low[l], e.filters[l]->band = e.band[l];
    }
  }
  if (!amplified) {
    EffectLevel none;
    kernels_->effects[q][1](none, n_, mix_.data(), &amp);
  }
}

// The stepped-noise oscillators step one synth-wide counter, so they run
// in the scalar path's voice order, ahead of the chains (nothing else in a
// chain touches the counter, and the noise reads nothing of the chain).
void VoiceLanes::renderSteppedNoise() {
  for (int v = 0; v < count_; ++v) {
    const int l = laneOf_[v];
    noiseOscillator_[l] = kNoNoise;
    const auto& chain = lanes_[l]->oscillators;
    for (std::size_t k = 0; k < chain.size(); ++k) {
      if (chain[k]->params.waveform != Waveform::SteppedNoise) continue;
      noiseOscillator_[l] = k;
      noiseRamps_[l] = chain[k]->beginBlock(n_);
      float* out = noise_.data() + static_cast<std::size_t>(l) * static_cast<std::size_t>(n_);
      chain[k]->renderWave(n_, noiseRamps_[l], out, nullptr, false);
    }
  }
}

// The chain level by level: oscillator k of every lane, then the fold of
// its output into that lane's mix. Level k's loops step the packs up to
// the last lane that has an oscillator k.
void VoiceLanes::renderOscillators(bool writeWraps) {
  const int n = n_;
  const std::size_t levels = lanes_[0]->oscillators.size();
  bool wrapsWanted = writeWraps;
  for (int l = 0; l < count_; ++l) wrapsWanted = wrapsWanted || lanes_[l]->chainNeeds().readsWraps;
  for (std::size_t k = 0; k < levels; ++k) {
    OscillatorLevel level;
    int lanes = 0;
    bool anyInLanes = false, anyModulated = false;
    for (int l = 0; l < count_; ++l) {
      // A lane past the end of its chain keeps its last output only for
      // leaveSharedBuffers.
      if (k >= lanes_[l]->oscillators.size()) {
        level.keep[l] = writeWraps;
        continue;
      }
      lanes = l + 1;
      Oscillator* osc = lanes_[l]->oscillators[k].get();
      level.osc[l] = osc;
      if (k == noiseOscillator_[l]) {
        level.ramps[l] = noiseRamps_[l];
        level.ahead[l] = level.keep[l] = true;
        continue;
      }
      level.ramps[l] = osc->beginBlock(n);
      const Waveform wave = osc->params.waveform;
      const WaveformTraits& traits = traitsOf(wave);
      level.inLanes[l] = traits.fitsInLanes;
      level.modulated[l] = traits.fitsInLanes && level.ramps[l].modulated;
      level.follows[l] = traits.followsWraps || osc->params.sync;
      level.pulse[l] = wave == Waveform::Pulse;
      level.sine[l] = wave == Waveform::Sine;
      level.alone[l] = traits.writesWraps && !traits.fitsInLanes;
      level.keep[l] = !traits.fitsInLanes;
      anyInLanes = anyInLanes || level.inLanes[l];
      anyModulated = anyModulated || level.modulated[l];
    }
    // Lanes whose oscillator renders on its own go first; the phase lanes
    // leave their outputs alone. Plain cycle noise renders in place, all
    // such lanes together.
    Oscillator* noises[kLanes];
    Oscillator::Ramps noiseRamps[kLanes];
    int noiseLanes[kLanes], noiseCount = 0;
    for (int l = 0; l < lanes; ++l) {
      if (level.ahead[l]) {
        const float* noise = noise_.data() + static_cast<std::size_t>(l) * static_cast<std::size_t>(n);
        for (int i = 0; i < n; ++i) output_[at(i, stride_, l)] = noise[i];
      }
      if (!level.alone[l]) continue;
      if (level.osc[l]->params.waveform == Waveform::CycleNoise && !level.ramps[l].modulated) {
        noises[noiseCount] = level.osc[l], noiseRamps[noiseCount] = level.ramps[l], noiseLanes[noiseCount++] = l;
        continue;
      }
      deinterleave(output_, l, laneOutput_);
      deinterleave(wraps_, l, laneWraps_);
      level.osc[l]->renderWave(n, level.ramps[l], laneOutput_.data(), laneWraps_.data(), true);
      interleave(laneOutput_, l, output_);
      interleave(laneWraps_, l, wraps_);
    }
    if (noiseCount) {
      Oscillator::renderCycleNoiseTogether(noises, noiseRamps, noiseLanes, noiseCount, n, output_.data(), wraps_.data(),
                                           stride_);
    }

    const int q = (lanes + kernels_->width - 1) / kernels_->width - 1;
    float* out = output_.data();
    if (anyInLanes) {
      const auto phase = (anyModulated ? kernels_->modulatedPhase : kernels_->phase)[q][wrapsWanted];
      phase(level, n, stride_, out, wraps_.data());
    }
    for (int l = 0; l < lanes; ++l) {
      if (level.inLanes[l] && level.sine[l]) kernels_->bendToSine(out + l, n, stride_);
      if (level.osc[l]) level.osc[l]->endBlock();
    }
    if (k == 0) {
      std::copy(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(at(n, stride_, 0)), mix_.begin());
    } else {
      kernels_->mix[q](level, n, stride_, out, mix_.data());
    }
  }
}

#else

LaneInstructions VoiceLanes::bestInstructions() { return LaneInstructions::Sse2; }
bool VoiceLanes::supports(LaneInstructions) { return false; }

#endif
