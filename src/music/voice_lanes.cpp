#include "music/voice_lanes.h"

bool VoiceLanes::accepts(const Voice& voice) {
  const Voice::ChainNeeds needs = voice.chainNeeds();
  return !needs.readsShared && needs.steppedNoise <= 1;
}

#if ORMEL_VOICE_LANES

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

#include "music/voice_effects.h"
#include "music/wave_samples.h"

// AVX for groups of more than four voices, where GCC can compile it apart
// (Windows' stack cannot hold 32-byte spills safely) and the processor
// has it.
#if defined(__GNUC__) && !defined(__clang__) && !defined(_WIN32) && defined(__x86_64__)
#define ORMEL_VOICE_LANES_AVX 1
#include <immintrin.h>
#else
#define ORMEL_VOICE_LANES_AVX 0
#endif

namespace {

using Quad = __m128;
constexpr int kQuad = VoiceLanes::kQuad;
constexpr int kLanes = VoiceLanes::kLanes;

Quad load(const float* p) { return _mm_loadu_ps(p); }
void store(float* p, Quad v) { _mm_storeu_ps(p, v); }
// mask ? a : b, lane by lane (mask lanes are all ones or all zeros).
Quad selectQuad(Quad mask, Quad a, Quad b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
Quad quadMask(const bool* on) {
  return _mm_castsi128_ps(_mm_set_epi32(on[3] ? -1 : 0, on[2] ? -1 : 0, on[1] ? -1 : 0, on[0] ? -1 : 0));
}

std::size_t at(int sample, int stride, int lane) {
  return static_cast<std::size_t>(sample) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(lane);
}

struct OscillatorLevel {
  Oscillator* osc[kLanes] = {};
  Oscillator::Ramps ramps[kLanes] = {};
  bool phaseDriven[kLanes] = {};  // triangle, sine or pulse on the plain path
  bool pulse[kLanes] = {};
  bool sine[kLanes] = {};
  bool alone[kLanes] = {};  // rendered by the scalar code on its own
  bool ahead[kLanes] = {};  // stepped noise, rendered before the chains
};

constexpr std::size_t kNoNoise = ~std::size_t{0};

// Per lane, the one filter of its chain (or nothing: the lane then passes
// through with f = 0) and the amplitude ramp.
struct EffectLanes {
  float f[kLanes] = {}, df[kLanes] = {}, gain[kLanes] = {}, damp[kLanes] = {};
  float low[kLanes] = {}, band[kLanes] = {};
  float now[kLanes] = {}, step[kLanes] = {}, smoothed[kLanes] = {};
  bool modes[4][kLanes] = {};
};

struct Sse2 {
  using T = __m128;
  static constexpr int kWidth = 4;
  static T load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, T v) { _mm_storeu_ps(p, v); }
  static T splat(float x) { return _mm_set1_ps(x); }
  static T add(T a, T b) { return _mm_add_ps(a, b); }
  static T sub(T a, T b) { return _mm_sub_ps(a, b); }
  static T mul(T a, T b) { return _mm_mul_ps(a, b); }
  static T div(T a, T b) { return _mm_div_ps(a, b); }
  static T lt(T a, T b) { return _mm_cmplt_ps(a, b); }
  static T gt(T a, T b) { return _mm_cmpgt_ps(a, b); }
  static T le(T a, T b) { return _mm_cmple_ps(a, b); }
  static T both(T a, T b) { return _mm_and_ps(a, b); }
  static T either(T a, T b) { return _mm_or_ps(a, b); }
  static T select(T mask, T a, T b) { return selectQuad(mask, a, b); }
  static int bits(T mask) { return _mm_movemask_ps(mask); }
  static T maskOf(const bool* on) { return quadMask(on); }
};

namespace sse2 {
#include "music/voice_lane_kernels.h"
}  // namespace sse2

#if ORMEL_VOICE_LANES_AVX
#pragma GCC push_options
#pragma GCC target("avx")
// The same comparisons as SSE2's: ordered, false for NaN.
struct Avx {
  using T = __m256;
  static constexpr int kWidth = 8;
  static T load(const float* p) { return _mm256_loadu_ps(p); }
  static void store(float* p, T v) { _mm256_storeu_ps(p, v); }
  static T splat(float x) { return _mm256_set1_ps(x); }
  static T add(T a, T b) { return _mm256_add_ps(a, b); }
  static T sub(T a, T b) { return _mm256_sub_ps(a, b); }
  static T mul(T a, T b) { return _mm256_mul_ps(a, b); }
  static T div(T a, T b) { return _mm256_div_ps(a, b); }
  static T lt(T a, T b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
  static T gt(T a, T b) { return _mm256_cmp_ps(b, a, _CMP_LT_OS); }
  static T le(T a, T b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
  static T both(T a, T b) { return _mm256_and_ps(a, b); }
  static T either(T a, T b) { return _mm256_or_ps(a, b); }
  static T select(T mask, T a, T b) { return _mm256_blendv_ps(b, a, mask); }
  static int bits(T mask) { return _mm256_movemask_ps(mask); }
  static T maskOf(const bool* on) {
    return _mm256_castsi256_ps(_mm256_set_epi32(on[7] ? -1 : 0, on[6] ? -1 : 0, on[5] ? -1 : 0, on[4] ? -1 : 0,
                                                on[3] ? -1 : 0, on[2] ? -1 : 0, on[1] ? -1 : 0, on[0] ? -1 : 0));
  }
};

namespace avx {
#include "music/voice_lane_kernels.h"

void renderPhase(OscillatorLevel& level, int n, float* out, float* wraps, bool writeWraps, bool keep) {
  renderPhaseLanes<Avx, 1>(level, n, out, wraps, writeWraps, keep);
}
void filterAndAmplify(EffectLanes& e, int n, float* mix) { filterAndAmplify<Avx, 1>(e, n, mix); }
}  // namespace avx
#pragma GCC pop_options

bool processorHasAvx() {
  static const bool has = __builtin_cpu_supports("avx");
  return has;
}
#else
bool processorHasAvx() { return false; }
#endif

// Oscillator k of every lane folded into that lane's mix, as
// Voice::renderPrepared does: crossfade A = b*B + c*A, ring A = (c + b*B)*A.
template <int Q>
void mixLevel(const OscillatorLevel& level, int n, const float* out, float* mix) {
  constexpr int stride = Q * kQuad;
  float b[kLanes] = {}, c[kLanes] = {};
  bool crossfade[kLanes] = {}, ring[kLanes] = {};
  for (int l = 0; l < stride; ++l) {
    if (!level.osc[l]) continue;
    b[l] = level.osc[l]->params.mixAmount;
    c[l] = 1.0f - b[l];
    crossfade[l] = level.osc[l]->params.mixMode == 0;
    ring[l] = level.osc[l]->params.mixMode == 1;
  }
  Quad vb[Q], vc[Q], isCrossfade[Q], isRing[Q];
  for (int q = 0; q < Q; ++q) {
    vb[q] = load(b + q * kQuad), vc[q] = load(c + q * kQuad);
    isCrossfade[q] = quadMask(crossfade + q * kQuad), isRing[q] = quadMask(ring + q * kQuad);
  }
  for (int i = 0; i < n * stride; i += stride) {
    for (int q = 0; q < Q; ++q) {
      const Quad x = load(mix + i + q * kQuad), y = load(out + i + q * kQuad);
      const Quad faded = _mm_add_ps(_mm_mul_ps(vb[q], y), _mm_mul_ps(vc[q], x));
      const Quad ringed = _mm_mul_ps(_mm_add_ps(vc[q], _mm_mul_ps(vb[q], y)), x);
      store(mix + i + q * kQuad, selectQuad(isCrossfade[q], faded, selectQuad(isRing[q], ringed, x)));
    }
  }
}

// The finished lanes into their outputs, voice after voice as the scalar
// path adds them: four samples at a time, transposed from lanes into
// sample order.
template <int Q>
void addLanes(const float* y, int n, float* const* outs, int count) {
  constexpr int stride = Q * kQuad;
  int i = 0;
  for (; i + kQuad <= n; i += kQuad) {
    for (int q = 0; q < Q && q * kQuad < count; ++q) {
      Quad s0 = load(y + at(i, stride, q * kQuad)), s1 = load(y + at(i + 1, stride, q * kQuad));
      Quad s2 = load(y + at(i + 2, stride, q * kQuad)), s3 = load(y + at(i + 3, stride, q * kQuad));
      _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
      const Quad byLane[kQuad] = {s0, s1, s2, s3};
      for (int l = 0; l < kQuad && q * kQuad + l < count; ++l) {
        float* o = outs[q * kQuad + l] + i;
        store(o, _mm_add_ps(load(o), byLane[l]));
      }
    }
  }
  for (; i < n; ++i) {
    for (int l = 0; l < count; ++l) outs[l][i] = outs[l][i] + y[at(i, stride, l)];
  }
}

// The filter states and smoothed amplitudes back into the voices.
void storeEffectState(Voice* const* voices, int count, const EffectLanes& e) {
  for (int l = 0; l < count; ++l) {
    Voice& v = *voices[l];
    if (v.effects.size() == 1 && v.effects[0]->unitType == UnitFilter) {
      Filter& filter = static_cast<Filter&>(*v.effects[0]);
      filter.low = e.low[l], filter.band = e.band[l];
    }
    v.smoothedAmplitude = e.smoothed[l];
  }
}

}  // namespace

VoiceLanes::VoiceLanes() { allowAvx(true); }

void VoiceLanes::allowAvx(bool on) { avx_ = on && processorHasAvx(); }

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

void VoiceLanes::leaveSharedBuffers(SynthScratch& scratch, int lane) const {
  deinterleave(output_, lane, scratch.oscillatorOut);
  deinterleave(wraps_, lane, scratch.oscillatorWrap);
}

void VoiceLanes::render(Voice* const* voices, float* const* outs, int count, bool writeWraps) {
  stride_ = count > kQuad ? 2 * kQuad : kQuad;
  renderSteppedNoise(voices, count);
  renderOscillators(voices, count, writeWraps);
  renderEffects(voices, outs, count);
}

// The stepped-noise oscillators step one synth-wide counter, so they run
// in the scalar path's voice order, ahead of the chains (nothing else in a
// chain touches the counter, and the noise reads nothing of the chain).
void VoiceLanes::renderSteppedNoise(Voice* const* voices, int count) {
  for (int l = 0; l < count; ++l) {
    noiseOscillator_[l] = kNoNoise;
    const auto& chain = voices[l]->oscillators;
    for (std::size_t k = 0; k < chain.size(); ++k) {
      if (chain[k]->params.waveform != 4) continue;
      noiseOscillator_[l] = k;
      noiseRamps_[l] = chain[k]->beginBlock(n_);
      float* out = noise_.data() + static_cast<std::size_t>(l) * static_cast<std::size_t>(n_);
      chain[k]->renderWave(n_, noiseRamps_[l], out, nullptr, false);
    }
  }
}

// The chain level by level: oscillator k of every lane, then the fold of
// its output into that lane's mix.
void VoiceLanes::renderOscillators(Voice* const* voices, int count, bool writeWraps) {
  const int n = n_;
  const bool wide = stride_ > kQuad;
  std::size_t levels = 0;
  bool wrapsWanted = writeWraps;
  for (int l = 0; l < count; ++l) {
    levels = std::max(levels, voices[l]->oscillators.size());
    wrapsWanted = wrapsWanted || voices[l]->chainNeeds().readsWraps;
  }
  for (std::size_t k = 0; k < levels; ++k) {
    OscillatorLevel level;
    // A lane past the end of its chain keeps its last output only for
    // leaveSharedBuffers.
    bool anyPhaseDriven = false, keep = false;
    for (int l = 0; l < count; ++l) {
      if (k >= voices[l]->oscillators.size()) {
        keep = keep || writeWraps;
        continue;
      }
      Oscillator* osc = voices[l]->oscillators[k].get();
      level.osc[l] = osc;
      if (k == noiseOscillator_[l]) {
        level.ramps[l] = noiseRamps_[l];
        level.ahead[l] = true;
        keep = true;
        continue;
      }
      level.ramps[l] = osc->beginBlock(n);
      const int wave = osc->params.waveform;
      const bool phaseWave = wave == 0 || wave == 1 || wave == 3;
      level.phaseDriven[l] = phaseWave && !level.ramps[l].modulated;
      level.pulse[l] = wave == 1;
      level.sine[l] = wave == 0;
      level.alone[l] = (phaseWave && level.ramps[l].modulated) || wave == 5;
      anyPhaseDriven = anyPhaseDriven || level.phaseDriven[l];
      keep = keep || !level.phaseDriven[l];
    }
    if (anyPhaseDriven) {
      float* out = output_.data();
      float* wraps = wraps_.data();
      if (!wide) {
        sse2::renderPhaseLanes<Sse2, 1>(level, n, out, wraps, wrapsWanted, keep);
      } else if (avx_) {
#if ORMEL_VOICE_LANES_AVX
        avx::renderPhase(level, n, out, wraps, wrapsWanted, keep);
#endif
      } else {
        sse2::renderPhaseLanes<Sse2, 2>(level, n, out, wraps, wrapsWanted, keep);
      }
    }
    for (int l = 0; l < count; ++l) {
      if (level.ahead[l]) {
        const float* noise = noise_.data() + static_cast<std::size_t>(l) * static_cast<std::size_t>(n);
        for (int i = 0; i < n; ++i) output_[at(i, stride_, l)] = noise[i];
      }
      if (level.phaseDriven[l] && level.sine[l]) Oscillator::bendToSine(output_.data() + l, n, stride_);
      if (!level.alone[l]) continue;
      deinterleave(output_, l, laneOutput_);
      deinterleave(wraps_, l, laneWraps_);
      level.osc[l]->renderWave(n, level.ramps[l], laneOutput_.data(), laneWraps_.data(), true);
      interleave(laneOutput_, l, output_);
      interleave(laneWraps_, l, wraps_);
    }
    for (int l = 0; l < count; ++l) {
      if (level.osc[l]) level.osc[l]->endBlock();
    }

    if (k == 0) {
      std::copy(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(at(n, stride_, 0)), mix_.begin());
    } else if (wide) {
      mixLevel<2>(level, n, output_.data(), mix_.data());
    } else {
      mixLevel<1>(level, n, output_.data(), mix_.data());
    }
  }
}

// Effects and amplitude. A lane whose chain is one filter runs it fused
// with the amplitude smoothing; any other chain runs through the scalar
// effects first and then only takes the amplitude.
void VoiceLanes::renderEffects(Voice* const* voices, float* const* outs, int count) {
  const int n = n_;
  EffectLanes e;
  for (int l = 0; l < count; ++l) {
    Voice& v = *voices[l];
    if (v.effects.size() == 1 && v.effects[0]->unitType == UnitFilter) {
      const Filter* filter = static_cast<const Filter*>(v.effects[0].get());
      const Filter::Block block = filter->block();
      e.f[l] = block.f, e.df[l] = block.df, e.gain[l] = block.gain, e.damp[l] = block.damp;
      e.low[l] = filter->low, e.band[l] = filter->band;
      const int mode = filter->params.mode;
      if (mode >= 0 && mode < 4) e.modes[mode][l] = true;
    } else if (!v.effects.empty()) {
      deinterleave(mix_, l, laneMix_);
      for (auto& effect : v.effects) effect->process(laneMix_.data());
      interleave(laneMix_, l, mix_);
    }
    const Modulator& amplitude = *v.modulators.entries[0];
    e.now[l] = amplitude.value;
    e.step[l] = (amplitude.next - e.now[l]) / static_cast<float>(n);
    e.smoothed[l] = v.smoothedAmplitude;
  }

  if (stride_ == kQuad) {
    sse2::filterAndAmplify<Sse2, 1>(e, n, mix_.data());
    addLanes<1>(mix_.data(), n, outs, count);
    return storeEffectState(voices, count, e);
  }
  if (avx_) {
#if ORMEL_VOICE_LANES_AVX
    avx::filterAndAmplify(e, n, mix_.data());
#endif
  } else {
    sse2::filterAndAmplify<Sse2, 2>(e, n, mix_.data());
  }
  addLanes<2>(mix_.data(), n, outs, count);
  storeEffectState(voices, count, e);
}


#endif
