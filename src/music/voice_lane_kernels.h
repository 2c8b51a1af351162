// voice_lane_kernels.h: the per-sample loops of the voice lanes, written
// once over a vector type V and included by voice_lanes.cpp once for SSE2
// and once for AVX (in its own namespace and target), so both widths run
// the very same operations. No include guard on purpose.
//
// V offers T (the register), kWidth (floats in it), load, store, splat,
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

