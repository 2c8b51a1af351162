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

}  // namespace

namespace {

const Quad kOne = _mm_set1_ps(1.0f), kTwo = _mm_set1_ps(2.0f), kMinusOne = _mm_set1_ps(-1.0f);


// One quad of the plain path of Oscillator::renderWave for triangle and
// pulse lanes. Every lane computes the point value at c. An interval
// [p, c] can hold a corner only where it wraps (c < p) or rises across the
// shape (p < s < c), which every averaged case of wave_samples.h implies;
// those rare lanes take the sample from the scalar function itself, so
// that each lane gives exactly what the scalar path would. The triangle's
// two pieces are chosen before its one division, which gives the same
// quotient as dividing in each branch.
struct PhaseQuad {
  Quad p, ph, step, shape, dStep, dShape, active, isPulse;
  const bool* pulse;

  void begin(const OscillatorLevel& level, int first) {
    float v[6][kQuad];
    for (int l = 0; l < kQuad; ++l) {
      const bool on = level.phaseDriven[first + l];
      const Oscillator::Ramps& r = level.ramps[first + l];
      v[0][l] = on ? level.osc[first + l]->previousPhase : 0.0f;
      v[1][l] = on ? level.osc[first + l]->phase : 0.0f;
      v[2][l] = on ? r.step : 0.0f;
      v[3][l] = on ? r.shape : 0.5f;
      v[4][l] = on ? r.dStep : 0.0f;
      v[5][l] = on ? r.dShape : 0.0f;
    }
    p = load(v[0]), ph = load(v[1]), step = load(v[2]), shape = load(v[3]), dStep = load(v[4]), dShape = load(v[5]);
    active = quadMask(level.phaseDriven + first), isPulse = quadMask(level.pulse + first);
    pulse = level.pulse + first;
  }

  // The next sample, its wrap into *wrap when WriteWraps; lanes not
  // rendered here give what *out held when Keep.
  template <bool WriteWraps, bool Keep>
  Quad next(const float* out, float* wrap) {
    Quad c = ph;
    const Quad wrapped = _mm_cmpgt_ps(c, kOne);
    c = selectQuad(wrapped, _mm_sub_ps(c, kOne), c);
    if constexpr (WriteWraps) {
      const Quad w = selectQuad(wrapped, c, kMinusOne);
      store(wrap, Keep ? selectQuad(active, w, load(wrap)) : w);
    }
    const Quad s = shape;
    const Quad cBelowS = _mm_cmplt_ps(c, s);
    const Quad num = selectQuad(cBelowS, _mm_mul_ps(kTwo, c), _mm_mul_ps(kTwo, _mm_sub_ps(kOne, c)));
    const Quad den = selectQuad(cBelowS, s, _mm_sub_ps(kOne, s));
    const Quad triangle = _mm_sub_ps(_mm_div_ps(num, den), kOne);
    const Quad sBelowC = _mm_cmplt_ps(s, c);
    Quad y = selectQuad(isPulse, selectQuad(sBelowC, kOne, kMinusOne), triangle);

    const Quad rising = _mm_and_ps(_mm_cmplt_ps(p, s), sBelowC);
    const int corners = _mm_movemask_ps(_mm_and_ps(active, _mm_or_ps(_mm_cmplt_ps(c, p), rising)));
    if (corners) y = averageCorners(y, c, corners);
    p = c;
    ph = _mm_add_ps(c, step);
    step = _mm_add_ps(step, dStep);
    shape = _mm_add_ps(s, dShape);
    return Keep ? selectQuad(active, y, load(out)) : y;
  }

  Quad averageCorners(Quad y, Quad c, int corners) const {
    float ys[kQuad], ps[kQuad], cs[kQuad], ss[kQuad];
    store(ys, y), store(ps, p), store(cs, c), store(ss, shape);
    for (int l = 0; l < kQuad; ++l) {
      if (!(corners >> l & 1)) continue;
      ys[l] = pulse[l] ? pulseSample(ps[l], cs[l], ss[l]) : triangleSample(ps[l], cs[l], ss[l]);
    }
    return load(ys);
  }

  void end(OscillatorLevel& level, int first) const {
    float pv[kQuad], phv[kQuad];
    store(pv, p), store(phv, ph);
    for (int l = 0; l < kQuad; ++l) {
      if (!level.phaseDriven[first + l]) continue;
      level.osc[first + l]->previousPhase = pv[l];
      level.osc[first + l]->phase = phv[l];
    }
  }
};

// One quad of the fold of oscillator k into the mix, as
// Voice::renderPrepared does it: crossfade A = b*B + c*A, ring modulation
// A = (c + b*B)*A, any other mode (or no oscillator k) leaves A.
struct MixQuad {
  Quad b, c, crossfade, ring;

  void begin(const OscillatorLevel& level, int first) {
    float bv[kQuad] = {}, cv[kQuad] = {};
    bool fade[kQuad] = {}, rings[kQuad] = {};
    for (int l = 0; l < kQuad; ++l) {
      const Oscillator* osc = level.osc[first + l];
      if (!osc) continue;
      bv[l] = osc->params.mixAmount;
      cv[l] = 1.0f - bv[l];
      fade[l] = osc->params.mixMode == 0;
      rings[l] = osc->params.mixMode == 1;
    }
    b = load(bv), c = load(cv), crossfade = quadMask(fade), ring = quadMask(rings);
  }

  Quad apply(Quad a, Quad o) const {
    const Quad faded = _mm_add_ps(_mm_mul_ps(b, o), _mm_mul_ps(c, a));
    const Quad ringed = _mm_mul_ps(_mm_add_ps(c, _mm_mul_ps(b, o)), a);
    return selectQuad(crossfade, faded, selectQuad(ring, ringed, a));
  }
};

// Effect e of every lane's chain: a filter, a clip or soft distortion, or
// nothing to do in the lanes (no effect e, or one that runs apart).
struct EffectLevel {
  Filter* filters[kLanes] = {};
  float f[kLanes] = {}, df[kLanes] = {}, gain[kLanes] = {}, damp[kLanes] = {};
  float low[kLanes] = {}, band[kLanes] = {};
  bool modes[4][kLanes] = {};
  float shapeGain[kLanes] = {}, gainLevel[kLanes] = {}, level[kLanes] = {}, negLevel[kLanes] = {};
  bool clip[kLanes] = {}, soft[kLanes] = {};
  bool anyFilter = false, anyClip = false, anySoft = false;
};

// One quad of the filter of Filter::process (the state-variable filter,
// see voice_effects.h). A chain through every sample: the more quads step
// side by side, the more of its latency overlaps.
struct FilterQuad {
  Quad f, df, gain, damp, low, band;
  Quad lowPass, highPass, bandPass, notch;

  void begin(const EffectLevel& e, int first) {
    f = load(e.f + first), df = load(e.df + first), gain = load(e.gain + first), damp = load(e.damp + first);
    low = load(e.low + first), band = load(e.band + first);
    lowPass = quadMask(e.modes[0] + first), highPass = quadMask(e.modes[1] + first);
    bandPass = quadMask(e.modes[2] + first), notch = quadMask(e.modes[3] + first);
  }

  Quad next(Quad x) {
    low = _mm_add_ps(low, _mm_mul_ps(f, band));
    const Quad high = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(gain, x), low), _mm_mul_ps(damp, band));
    band = _mm_add_ps(band, _mm_mul_ps(f, high));
    f = _mm_add_ps(f, df);
    return selectQuad(lowPass, low,
                      selectQuad(highPass, high, selectQuad(bandPass, band, selectQuad(notch, _mm_add_ps(low, high), x))));
  }

  void end(EffectLevel& e, int first) const { store(e.low + first, low), store(e.band + first, band); }
};

// One quad of Distortion::process's clip (mode 0) and soft shaper (mode 1),
// each computed only when some lane of the level uses it.
template <bool Clip, bool Soft>
struct DistortionQuad {
  Quad shapeGain, gainLevel, level, negLevel, clip, soft;

  void begin(const EffectLevel& e, int first) {
    shapeGain = load(e.shapeGain + first), gainLevel = load(e.gainLevel + first);
    level = load(e.level + first), negLevel = load(e.negLevel + first);
    clip = quadMask(e.clip + first), soft = quadMask(e.soft + first);
  }

  Quad next(Quad x) const {
    Quad y = x;
    if constexpr (Soft) {
      const Quad b = _mm_mul_ps(shapeGain, x), b2 = _mm_mul_ps(b, b);
      const Quad num =
          _mm_mul_ps(_mm_mul_ps(level, b), _mm_add_ps(_mm_mul_ps(_mm_set1_ps(12.0f), b2), _mm_set1_ps(144.0f)));
      const Quad den =
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(b2, b2), _mm_mul_ps(_mm_set1_ps(60.0f), b2)), _mm_set1_ps(144.0f));
      y = selectQuad(soft, _mm_div_ps(num, den), y);
    }
    if constexpr (Clip) {
      Quad clipped = _mm_mul_ps(gainLevel, x);
      clipped = selectQuad(_mm_cmpgt_ps(clipped, level), level, clipped);
      clipped = selectQuad(_mm_cmplt_ps(clipped, negLevel), negLevel, clipped);
      y = selectQuad(clip, clipped, y);
    }
    return y;
  }
};

// One quad of Voice::renderPrepared's amplitude: the envelope's ramp,
// smoothed per sample by s = 0.95*s + 0.05*level.
struct AmplitudeQuad {
  Quad now, step, smoothed;

  Quad next(Quad x) {
    smoothed = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.95f), smoothed), _mm_mul_ps(_mm_set1_ps(0.05f), now));
    now = _mm_add_ps(now, step);
    return _mm_mul_ps(x, smoothed);
  }
};

// The loops, Q quads a sample.

template <int Q, bool WriteWraps, bool Keep>
void renderPhase(OscillatorLevel& level, int n, float* out, float* wraps) {
  constexpr int stride = Q * kQuad;
  PhaseQuad quads[Q];
  for (int q = 0; q < Q; ++q) quads[q].begin(level, q * kQuad);
  for (int i = 0; i < n; ++i) {
    for (int q = 0; q < Q; ++q) {
      float* o = out + at(i, stride, q * kQuad);
      store(o, quads[q].template next<WriteWraps, Keep>(o, wraps + at(i, stride, q * kQuad)));
    }
  }
  for (int q = 0; q < Q; ++q) quads[q].end(level, q * kQuad);
}

template <int Q>
void renderPhase(OscillatorLevel& level, int n, float* out, float* wraps, bool writeWraps, bool keep) {
  if (writeWraps) {
    keep ? renderPhase<Q, true, true>(level, n, out, wraps) : renderPhase<Q, true, false>(level, n, out, wraps);
  } else {
    keep ? renderPhase<Q, false, true>(level, n, out, wraps) : renderPhase<Q, false, false>(level, n, out, wraps);
  }
}

template <int Q>
void mixLevel(const OscillatorLevel& level, int n, const float* out, float* mix) {
  constexpr int stride = Q * kQuad;
  MixQuad quads[Q];
  for (int q = 0; q < Q; ++q) quads[q].begin(level, q * kQuad);
  for (int i = 0; i < n * stride; i += stride) {
    for (int q = 0; q < Q; ++q) {
      float* a = mix + i + q * kQuad;
      store(a, quads[q].apply(load(a), load(out + i + q * kQuad)));
    }
  }
}

// A step over the mix, in place, Q quads a sample: the quads of one kind
// stepping together.
template <int Q, class Step>
void stepMix(Step (&quads)[Q], int n, float* mix) {
  constexpr int stride = Q * kQuad;
  for (int i = 0; i < n; ++i) {
    for (int q = 0; q < Q; ++q) {
      float* a = mix + at(i, stride, q * kQuad);
      store(a, quads[q].next(load(a)));
    }
  }
}

template <int Q>
void filterLevel(EffectLevel& e, int n, float* mix) {
  FilterQuad quads[Q];
  for (int q = 0; q < Q; ++q) quads[q].begin(e, q * kQuad);
  stepMix<Q>(quads, n, mix);
  for (int q = 0; q < Q; ++q) quads[q].end(e, q * kQuad);
}

template <int Q, bool Clip, bool Soft>
void distortionLevel(const EffectLevel& e, int n, float* mix) {
  DistortionQuad<Clip, Soft> quads[Q];
  for (int q = 0; q < Q; ++q) quads[q].begin(e, q * kQuad);
  stepMix<Q>(quads, n, mix);
}

template <int Q>
void distortionLevel(const EffectLevel& e, int n, float* mix) {
  if (e.anyClip && e.anySoft) return distortionLevel<Q, true, true>(e, n, mix);
  if (e.anyClip) return distortionLevel<Q, true, false>(e, n, mix);
  distortionLevel<Q, false, true>(e, n, mix);
}

// A level of filters beside distortions, in one pass: each lane has one
// of the two (the other passes it through), and the shapers' work per
// sample fills the filters' latency.
template <bool Clip, bool Soft>
struct FilterAndDistortion {
  FilterQuad filter;
  DistortionQuad<Clip, Soft> distortion;
  Quad next(Quad x) { return distortion.next(filter.next(x)); }
};

template <int Q, bool Clip, bool Soft>
void filterAndDistortionLevel(EffectLevel& e, int n, float* mix) {
  FilterAndDistortion<Clip, Soft> quads[Q];
  for (int q = 0; q < Q; ++q) quads[q].filter.begin(e, q * kQuad), quads[q].distortion.begin(e, q * kQuad);
  stepMix<Q>(quads, n, mix);
  for (int q = 0; q < Q; ++q) quads[q].filter.end(e, q * kQuad);
}

template <int Q>
void filterAndDistortionLevel(EffectLevel& e, int n, float* mix) {
  if (e.anyClip && e.anySoft) return filterAndDistortionLevel<Q, true, true>(e, n, mix);
  if (e.anyClip) return filterAndDistortionLevel<Q, true, false>(e, n, mix);
  filterAndDistortionLevel<Q, false, true>(e, n, mix);
}

template <int Q>
void amplify(Voice* const* voices, int count, int n, float* mix) {
  float now[kLanes] = {}, step[kLanes] = {}, smoothed[kLanes] = {};
  for (int l = 0; l < count; ++l) {
    const Modulator& amplitude = *voices[l]->modulators.entries[0];
    now[l] = amplitude.value;
    step[l] = (amplitude.next - now[l]) / static_cast<float>(n);
    smoothed[l] = voices[l]->smoothedAmplitude;
  }
  AmplitudeQuad quads[Q];
  for (int q = 0; q < Q; ++q) {
    quads[q] = {load(now + q * kQuad), load(step + q * kQuad), load(smoothed + q * kQuad)};
  }
  stepMix<Q>(quads, n, mix);
  for (int q = 0; q < Q; ++q) store(smoothed + q * kQuad, quads[q].smoothed);
  for (int l = 0; l < count; ++l) voices[l]->smoothedAmplitude = smoothed[l];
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
  renderEffects(voices, count);
  if (stride_ == kQuad) {
    amplify<1>(voices, count, n_, mix_.data());
    addLanes<1>(mix_.data(), n_, outs, count);
  } else {
    amplify<2>(voices, count, n_, mix_.data());
    addLanes<2>(mix_.data(), n_, outs, count);
  }
}

// The effect chains, effect e of every lane at a time: filters, clips and
// soft shapers in the lanes, any other effect (the sine shaper) on its
// lane alone.
void VoiceLanes::renderEffects(Voice* const* voices, int count) {
  std::size_t levels = 0;
  for (int l = 0; l < count; ++l) levels = std::max(levels, voices[l]->effects.size());
  for (std::size_t k = 0; k < levels; ++k) {
    EffectLevel e;
    for (int l = 0; l < count; ++l) {
      if (k >= voices[l]->effects.size()) continue;
      VoiceEffect& effect = *voices[l]->effects[k];
      if (effect.unitType == UnitFilter) {
        Filter& filter = static_cast<Filter&>(effect);
        const Filter::Block block = filter.block();
        e.filters[l] = &filter;
        e.f[l] = block.f, e.df[l] = block.df, e.gain[l] = block.gain, e.damp[l] = block.damp;
        e.low[l] = filter.low, e.band[l] = filter.band;
        const int mode = filter.params.mode;
        if (mode >= 0 && mode < 4) e.modes[mode][l] = true;
        e.anyFilter = true;
        continue;
      }
      const Distortion* distortion = effect.unitType == UnitDistortion ? static_cast<Distortion*>(&effect) : nullptr;
      if (distortion && (distortion->params.mode == 0 || distortion->params.mode == 1)) {
        const Distortion::Params& d = distortion->params;
        e.shapeGain[l] = d.gain, e.gainLevel[l] = d.gain * d.level, e.level[l] = d.level, e.negLevel[l] = -d.level;
        (d.mode == 0 ? e.clip : e.soft)[l] = true;
        (d.mode == 0 ? e.anyClip : e.anySoft) = true;
        continue;
      }
      deinterleave(mix_, l, laneMix_);
      effect.process(laneMix_.data());
      interleave(laneMix_, l, mix_);
    }
    const bool anyDistortion = e.anyClip || e.anySoft;
    float* mix = mix_.data();
    if (e.anyFilter && anyDistortion) {
      stride_ == kQuad ? filterAndDistortionLevel<1>(e, n_, mix) : filterAndDistortionLevel<2>(e, n_, mix);
    } else if (e.anyFilter) {
      stride_ == kQuad ? filterLevel<1>(e, n_, mix) : filterLevel<2>(e, n_, mix);
    } else if (anyDistortion) {
      stride_ == kQuad ? distortionLevel<1>(e, n_, mix) : distortionLevel<2>(e, n_, mix);
    }
    for (int l = 0; l < count; ++l) {
      if (e.filters[l]) e.filters[l]->low = e.low[l], e.filters[l]->band = e.band[l];
    }
  }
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
    // Lanes whose oscillator renders on its own go first; the phase lanes
    // leave their outputs alone. Plain cycle noise renders in place, all
    // such lanes together.
    Oscillator* noises[kLanes];
    Oscillator::Ramps noiseRamps[kLanes];
    int noiseLanes[kLanes], noiseCount = 0;
    for (int l = 0; l < count; ++l) {
      if (level.ahead[l]) {
        const float* noise = noise_.data() + static_cast<std::size_t>(l) * static_cast<std::size_t>(n);
        for (int i = 0; i < n; ++i) output_[at(i, stride_, l)] = noise[i];
      }
      if (!level.alone[l]) continue;
      if (level.osc[l]->params.waveform == 5 && !level.ramps[l].modulated) {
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

    float* out = output_.data();
    if (anyPhaseDriven) {
      if (wide) {
        renderPhase<2>(level, n, out, wraps_.data(), wrapsWanted, keep);
      } else {
        renderPhase<1>(level, n, out, wraps_.data(), wrapsWanted, keep);
      }
    }
    for (int l = 0; l < count; ++l) {
      if (level.phaseDriven[l] && level.sine[l]) Oscillator::bendToSine(out + l, n, stride_);
      if (level.osc[l]) level.osc[l]->endBlock();
    }
    if (k == 0) {
      std::copy(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(at(n, stride_, 0)), mix_.begin());
    } else if (wide) {
      mixLevel<2>(level, n, out, mix_.data());
    } else {
      mixLevel<1>(level, n, out, mix_.data());
    }
  }
}

#endif
