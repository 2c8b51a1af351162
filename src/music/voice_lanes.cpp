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

// The loops below are written over a vector type V (Sse2). V offers T (the register), kWidth (floats in it), load, store, splat,
// add, sub, mul, div, lt, gt, le (masks), both, either (and, or), select
// (mask ? a : b), bits (the sign bits of a mask) and maskOf (from bools).

// The plain path of Oscillator::renderWave for triangle and pulse lanes,
// Q vectors side by side. Every lane computes the point value at c. An
// interval [p, c] can hold a corner only where it wraps (c < p) or rises
// across the shape (p < s < c), which every averaged case of wave_samples.h
// implies; those rare lanes take the sample from the scalar function
// itself, so that each lane gives exactly what the scalar path would. The
// triangle's two pieces are chosen before its one division, which gives
// the same quotient as dividing in each branch. Lanes not rendered here
// keep their buffer contents when Keep is set.
template <class V, int Q, bool WriteWraps, bool Keep>
void renderPhaseLanes(OscillatorLevel& level, int n, float* out, float* wraps) {
  using Vec = typename V::T;
  constexpr int w = V::kWidth, stride = Q * w;
  float p0[kLanes], ph0[kLanes], step0[kLanes], shape0[kLanes], dStep0[kLanes], dShape0[kLanes];
  for (int l = 0; l < stride; ++l) {
    const bool on = level.phaseDriven[l];
    const Oscillator::Ramps& r = level.ramps[l];
    p0[l] = on ? level.osc[l]->previousPhase : 0.0f;
    ph0[l] = on ? level.osc[l]->phase : 0.0f;
    step0[l] = on ? r.step : 0.0f;
    shape0[l] = on ? r.shape : 0.5f;
    dStep0[l] = on ? r.dStep : 0.0f;
    dShape0[l] = on ? r.dShape : 0.0f;
  }
  Vec p[Q], ph[Q], step[Q], shape[Q], dStep[Q], dShape[Q], active[Q], isPulse[Q];
  for (int q = 0; q < Q; ++q) {
    p[q] = V::load(p0 + q * w), ph[q] = V::load(ph0 + q * w);
    step[q] = V::load(step0 + q * w), shape[q] = V::load(shape0 + q * w);
    dStep[q] = V::load(dStep0 + q * w), dShape[q] = V::load(dShape0 + q * w);
    active[q] = V::maskOf(level.phaseDriven + q * w), isPulse[q] = V::maskOf(level.pulse + q * w);
  }
  const Vec one = V::splat(1.0f), two = V::splat(2.0f), minusOne = V::splat(-1.0f);

  for (int i = 0; i < n; ++i) {
    for (int q = 0; q < Q; ++q) {
      float* o = out + at(i, stride, q * w);
      Vec c = ph[q];
      const Vec wrapped = V::gt(c, one);
      c = V::select(wrapped, V::sub(c, one), c);
      if constexpr (WriteWraps) {
        float* wr = wraps + at(i, stride, q * w);
        const Vec wrap = V::select(wrapped, c, minusOne);
        V::store(wr, Keep ? V::select(active[q], wrap, V::load(wr)) : wrap);
      }
      const Vec s = shape[q];
      const Vec cBelowS = V::lt(c, s);
      const Vec num = V::select(cBelowS, V::mul(two, c), V::mul(two, V::sub(one, c)));
      const Vec den = V::select(cBelowS, s, V::sub(one, s));
      const Vec triangle = V::sub(V::div(num, den), one);
      const Vec sBelowC = V::lt(s, c);
      Vec y = V::select(isPulse[q], V::select(sBelowC, one, minusOne), triangle);

      const Vec rising = V::both(V::lt(p[q], s), sBelowC);
      const int corners = V::bits(V::both(active[q], V::either(V::lt(c, p[q]), rising)));
      if (corners) {
        float ys[w], ps[w], cs[w], ss[w];
        V::store(ys, y), V::store(ps, p[q]), V::store(cs, c), V::store(ss, s);
        for (int l = 0; l < w; ++l) {
          if (!(corners >> l & 1)) continue;
          const bool pulse = level.pulse[q * w + l];
          ys[l] = pulse ? pulseSample(ps[l], cs[l], ss[l]) : triangleSample(ps[l], cs[l], ss[l]);
        }
        y = V::load(ys);
      }
      V::store(o, Keep ? V::select(active[q], y, V::load(o)) : y);
      p[q] = c;
      ph[q] = V::add(c, step[q]);
      step[q] = V::add(step[q], dStep[q]);
      shape[q] = V::add(s, dShape[q]);
    }
  }

  for (int q = 0; q < Q; ++q) V::store(p0 + q * w, p[q]), V::store(ph0 + q * w, ph[q]);
  for (int l = 0; l < stride; ++l) {
    if (!level.phaseDriven[l]) continue;
    level.osc[l]->previousPhase = p0[l];
    level.osc[l]->phase = ph0[l];
  }
}


template <class V, int Q>
void renderPhaseLanes(OscillatorLevel& level, int n, float* out, float* wraps, bool writeWraps, bool keep) {
  if (writeWraps) {
    keep ? renderPhaseLanes<V, Q, true, true>(level, n, out, wraps)
         : renderPhaseLanes<V, Q, true, false>(level, n, out, wraps);
  } else {
    keep ? renderPhaseLanes<V, Q, false, true>(level, n, out, wraps)
         : renderPhaseLanes<V, Q, false, false>(level, n, out, wraps);
  }
}

// The filter of Filter::process and the amplitude of Voice::renderPrepared
// in one pass: both are chains through every sample, and with Q vectors of voices
// side by side their latencies overlap. The finished samples replace the
// mix.
template <class V, int Q>
void filterAndAmplify(EffectLanes& e, int n, float* mix) {
  using Vec = typename V::T;
  constexpr int w = V::kWidth, stride = Q * w;
  Vec f[Q], low[Q], band[Q], now[Q], smoothed[Q], df[Q], gain[Q], damp[Q], step[Q];
  Vec lowPass[Q], highPass[Q], bandPass[Q], notch[Q];
  for (int q = 0; q < Q; ++q) {
    const int l = q * w;
    f[q] = V::load(e.f + l), low[q] = V::load(e.low + l), band[q] = V::load(e.band + l);
    now[q] = V::load(e.now + l), smoothed[q] = V::load(e.smoothed + l);
    df[q] = V::load(e.df + l), gain[q] = V::load(e.gain + l), damp[q] = V::load(e.damp + l), step[q] = V::load(e.step + l);
    lowPass[q] = V::maskOf(e.modes[0] + l), highPass[q] = V::maskOf(e.modes[1] + l);
    bandPass[q] = V::maskOf(e.modes[2] + l), notch[q] = V::maskOf(e.modes[3] + l);
  }
  const Vec keep = V::splat(0.95f), take = V::splat(0.05f);
  for (int i = 0; i < n; ++i) {
    for (int q = 0; q < Q; ++q) {
      float* a = mix + at(i, stride, q * w);
      const Vec x = V::load(a);
      low[q] = V::add(low[q], V::mul(f[q], band[q]));
      const Vec high = V::sub(V::sub(V::mul(gain[q], x), low[q]), V::mul(damp[q], band[q]));
      band[q] = V::add(band[q], V::mul(f[q], high));
      const Vec filtered = V::select(
          lowPass[q], low[q],
          V::select(highPass[q], high, V::select(bandPass[q], band[q], V::select(notch[q], V::add(low[q], high), x))));
      f[q] = V::add(f[q], df[q]);
      smoothed[q] = V::add(V::mul(keep, smoothed[q]), V::mul(take, now[q]));
      V::store(a, V::mul(filtered, smoothed[q]));
      now[q] = V::add(now[q], step[q]);
    }
  }
  for (int q = 0; q < Q; ++q) {
    const int l = q * w;
    V::store(e.low + l, low[q]), V::store(e.band + l, band[q]), V::store(e.smoothed + l, smoothed[q]);
  }
}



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
      if (wide) {
        renderPhaseLanes<Sse2, 2>(level, n, out, wraps, wrapsWanted, keep);
      } else {
        renderPhaseLanes<Sse2, 1>(level, n, out, wraps, wrapsWanted, keep);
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
    filterAndAmplify<Sse2, 1>(e, n, mix_.data());
    addLanes<1>(mix_.data(), n, outs, count);
    return storeEffectState(voices, count, e);
  }
  filterAndAmplify<Sse2, 2>(e, n, mix_.data());
  addLanes<2>(mix_.data(), n, outs, count);
  storeEffectState(voices, count, e);
}


#endif
