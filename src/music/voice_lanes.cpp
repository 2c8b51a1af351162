#include "music/voice_lanes.h"

bool VoiceLanes::accepts(const Voice& voice) {
  const Voice::ChainNeeds needs = voice.chainNeeds();
  return !needs.readsShared && !needs.steppedNoise;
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
Quad splat(float x) { return _mm_set1_ps(x); }
// mask ? a : b, lane by lane (mask lanes are all ones or all zeros).
Quad select(Quad mask, Quad a, Quad b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
Quad maskOf(const bool* on) {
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
};

// The plain path of Oscillator::renderWave for triangle and pulse lanes,
// Q quads side by side. Every lane computes the point value at c. An
// interval [p, c] can hold a corner only where it wraps (c < p) or rises
// across the shape (p < s < c), which every averaged case of wave_samples.h
// implies; those rare lanes take the sample from the scalar function
// itself, so that each lane gives exactly what the scalar path would. The
// triangle's two pieces are chosen before its one division, which gives
// the same quotient as dividing in each branch. Lanes not rendered here
// keep their buffer contents when Keep is set.
template <int Q, bool WriteWraps, bool Keep>
void renderPhaseLanes(OscillatorLevel& level, int n, float* out, float* wraps) {
  constexpr int stride = Q * kQuad;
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
  Quad p[Q], ph[Q], step[Q], shape[Q], dStep[Q], dShape[Q], active[Q], isPulse[Q];
  for (int q = 0; q < Q; ++q) {
    p[q] = load(p0 + q * kQuad), ph[q] = load(ph0 + q * kQuad);
    step[q] = load(step0 + q * kQuad), shape[q] = load(shape0 + q * kQuad);
    dStep[q] = load(dStep0 + q * kQuad), dShape[q] = load(dShape0 + q * kQuad);
    active[q] = maskOf(level.phaseDriven + q * kQuad), isPulse[q] = maskOf(level.pulse + q * kQuad);
  }
  const Quad one = splat(1.0f), two = splat(2.0f), minusOne = splat(-1.0f);

  for (int i = 0; i < n; ++i) {
    for (int q = 0; q < Q; ++q) {
      float* o = out + at(i, stride, q * kQuad);
      Quad c = ph[q];
      const Quad wrapped = _mm_cmpgt_ps(c, one);
      c = select(wrapped, _mm_sub_ps(c, one), c);
      if constexpr (WriteWraps) {
        float* w = wraps + at(i, stride, q * kQuad);
        const Quad wrap = select(wrapped, c, minusOne);
        store(w, Keep ? select(active[q], wrap, load(w)) : wrap);
      }
      const Quad s = shape[q];
      const Quad cBelowS = _mm_cmplt_ps(c, s);
      const Quad num = select(cBelowS, _mm_mul_ps(two, c), _mm_mul_ps(two, _mm_sub_ps(one, c)));
      const Quad den = select(cBelowS, s, _mm_sub_ps(one, s));
      const Quad triangle = _mm_sub_ps(_mm_div_ps(num, den), one);
      const Quad sBelowC = _mm_cmplt_ps(s, c);
      Quad y = select(isPulse[q], select(sBelowC, one, minusOne), triangle);

      const Quad rising = _mm_and_ps(_mm_cmplt_ps(p[q], s), sBelowC);
      const int corners = _mm_movemask_ps(_mm_and_ps(active[q], _mm_or_ps(_mm_cmplt_ps(c, p[q]), rising)));
      if (corners) {
        float ys[kQuad], ps[kQuad], cs[kQuad], ss[kQuad];
        store(ys, y), store(ps, p[q]), store(cs, c), store(ss, s);
        for (int l = 0; l < kQuad; ++l) {
          if (!(corners >> l & 1)) continue;
          const bool pulse = level.pulse[q * kQuad + l];
          ys[l] = pulse ? pulseSample(ps[l], cs[l], ss[l]) : triangleSample(ps[l], cs[l], ss[l]);
        }
        y = load(ys);
      }
      store(o, Keep ? select(active[q], y, load(o)) : y);
      p[q] = c;
      ph[q] = _mm_add_ps(c, step[q]);
      step[q] = _mm_add_ps(step[q], dStep[q]);
      shape[q] = _mm_add_ps(s, dShape[q]);
    }
  }

  for (int q = 0; q < Q; ++q) store(p0 + q * kQuad, p[q]), store(ph0 + q * kQuad, ph[q]);
  for (int l = 0; l < stride; ++l) {
    if (!level.phaseDriven[l]) continue;
    level.osc[l]->previousPhase = p0[l];
    level.osc[l]->phase = ph0[l];
  }
}

template <int Q>
void renderPhaseLanes(OscillatorLevel& level, int n, float* out, float* wraps, bool writeWraps, bool keep) {
  if (writeWraps) {
    keep ? renderPhaseLanes<Q, true, true>(level, n, out, wraps) : renderPhaseLanes<Q, true, false>(level, n, out, wraps);
  } else {
    keep ? renderPhaseLanes<Q, false, true>(level, n, out, wraps)
         : renderPhaseLanes<Q, false, false>(level, n, out, wraps);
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
    isCrossfade[q] = maskOf(crossfade + q * kQuad), isRing[q] = maskOf(ring + q * kQuad);
  }
  for (int i = 0; i < n * stride; i += stride) {
    for (int q = 0; q < Q; ++q) {
      const Quad x = load(mix + i + q * kQuad), y = load(out + i + q * kQuad);
      const Quad faded = _mm_add_ps(_mm_mul_ps(vb[q], y), _mm_mul_ps(vc[q], x));
      const Quad ringed = _mm_mul_ps(_mm_add_ps(vc[q], _mm_mul_ps(vb[q], y)), x);
      store(mix + i + q * kQuad, select(isCrossfade[q], faded, select(isRing[q], ringed, x)));
    }
  }
}

// Per lane, the one filter of its chain (or nothing: the lane then passes
// through with f = 0) and the amplitude ramp.
struct EffectLanes {
  float f[kLanes] = {}, df[kLanes] = {}, gain[kLanes] = {}, damp[kLanes] = {};
  float low[kLanes] = {}, band[kLanes] = {};
  float now[kLanes] = {}, step[kLanes] = {}, smoothed[kLanes] = {};
  bool modes[4][kLanes] = {};
};

// The filter of Filter::process and the amplitude of Voice::renderPrepared
// in one pass: both are chains through every sample, and with 4*Q voices
// side by side their latencies overlap. The finished samples replace the
// mix.
template <int Q>
void filterAndAmplify(EffectLanes& e, int n, float* mix) {
  constexpr int stride = Q * kQuad;
  Quad f[Q], low[Q], band[Q], now[Q], smoothed[Q], df[Q], gain[Q], damp[Q], step[Q];
  Quad lowPass[Q], highPass[Q], bandPass[Q], notch[Q];
  for (int q = 0; q < Q; ++q) {
    const int l = q * kQuad;
    f[q] = load(e.f + l), low[q] = load(e.low + l), band[q] = load(e.band + l);
    now[q] = load(e.now + l), smoothed[q] = load(e.smoothed + l);
    df[q] = load(e.df + l), gain[q] = load(e.gain + l), damp[q] = load(e.damp + l), step[q] = load(e.step + l);
    lowPass[q] = maskOf(e.modes[0] + l), highPass[q] = maskOf(e.modes[1] + l);
    bandPass[q] = maskOf(e.modes[2] + l), notch[q] = maskOf(e.modes[3] + l);
  }
  const Quad keep = splat(0.95f), take = splat(0.05f);
  for (int i = 0; i < n; ++i) {
    for (int q = 0; q < Q; ++q) {
      float* a = mix + at(i, stride, q * kQuad);
      const Quad x = load(a);
      low[q] = _mm_add_ps(low[q], _mm_mul_ps(f[q], band[q]));
      const Quad high = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(gain[q], x), low[q]), _mm_mul_ps(damp[q], band[q]));
      band[q] = _mm_add_ps(band[q], _mm_mul_ps(f[q], high));
      const Quad filtered = select(
          lowPass[q], low[q],
          select(highPass[q], high, select(bandPass[q], band[q], select(notch[q], _mm_add_ps(low[q], high), x))));
      f[q] = _mm_add_ps(f[q], df[q]);
      smoothed[q] = _mm_add_ps(_mm_mul_ps(keep, smoothed[q]), _mm_mul_ps(take, now[q]));
      store(a, _mm_mul_ps(filtered, smoothed[q]));
      now[q] = _mm_add_ps(now[q], step[q]);
    }
  }
  for (int q = 0; q < Q; ++q) {
    const int l = q * kQuad;
    store(e.low + l, low[q]), store(e.band + l, band[q]), store(e.smoothed + l, smoothed[q]);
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

}  // namespace

void VoiceLanes::resize(int n) {
  n_ = n;
  for (std::vector<float>* b : {&mix_, &output_, &wraps_}) b->assign(static_cast<std::size_t>(n) * kLanes, 0.0f);
  for (std::vector<float>* b : {&laneOutput_, &laneWraps_, &laneMix_}) b->assign(static_cast<std::size_t>(n), 0.0f);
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
  renderOscillators(voices, count, writeWraps);
  renderEffects(voices, outs, count);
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
      if (wide) {
        renderPhaseLanes<2>(level, n, output_.data(), wraps_.data(), wrapsWanted, keep);
      } else {
        renderPhaseLanes<1>(level, n, output_.data(), wraps_.data(), wrapsWanted, keep);
      }
    }
    for (int l = 0; l < count; ++l) {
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
  Filter* filters[kLanes] = {};
  for (int l = 0; l < count; ++l) {
    Voice& v = *voices[l];
    if (v.effects.size() == 1 && v.effects[0]->unitType == UnitFilter) {
      Filter* filter = static_cast<Filter*>(v.effects[0].get());
      filters[l] = filter;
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

  if (stride_ > kQuad) {
    filterAndAmplify<2>(e, n, mix_.data());
    addLanes<2>(mix_.data(), n, outs, count);
  } else {
    filterAndAmplify<1>(e, n, mix_.data());
    addLanes<1>(mix_.data(), n, outs, count);
  }

  for (int l = 0; l < count; ++l) {
    if (filters[l]) filters[l]->low = e.low[l], filters[l]->band = e.band[l];
    voices[l]->smoothedAmplitude = e.smoothed[l];
  }
}

#endif
