// sample_steps.h: the synthesizer's per-sample steps, each written once
// over its value type V: float for one voice (the scalar path), or a lane
// type that holds one voice per lane (the voice lanes' Quad, four voices,
// voice_lane_kernels.inc). A step does the float operations of one sample
// in one fixed order, and IEEE + - * / are exact lane by lane, so every
// lane gives the bits its voice gives on the scalar path.
//
//     dsp::FilterStep<float> filter{f, df, gain, damp, low, band};
//     for (int i = 0; i < n; ++i) x[i] = dsp::filterOutput(modes, filter.next(x[i]), x[i]);
//
// V has + - * /, is made from a float (V(1.0f)), and its comparisons give
// a mask M (bool for float) with & and |; select(m, a, b) is a where m
// holds and b elsewhere. A selection computes both sides and keeps one,
// which is exact either way. The float select is below; a lane type
// brings its own beside it, found by argument-dependent lookup.
//
// Where a step leaves a choice to a mode (the filter's response, the mix),
// the scalar path fixes the mode for the whole block with constant masks,
// which the compiler folds away, and the lanes pass a mask per lane.
//
// The steps are always inlined: they are compiled for the default
// instruction set, and only once inlined into the SSE4.1 loops can the
// SSE4.1 Quad operations inside them be inlined too (a compiler does not
// inline a function of a wider set into one of a narrower set).
#pragma once

#include <utility>

namespace dsp {

inline float select(bool m, float a, float b) { return m ? a : b; }

template <class V>
using MaskOf = decltype(std::declval<V>() < std::declval<V>());

// --- Oscillator phase (oscillator.h) -----------------------------------------

// The unmodulated phase of one oscillator over a block: the phase of each
// sample, wrapped back by 1 where it passed 1, then the advance by the
// step, with the step and the shape ramping across the block.
template <class V>
struct PlainPhase {
  V previous, phase, step, shape, dStep, dShape;

  // One sample: its phase interval [p, c], the shape at it, and where the
  // phase wrapped (c then holds the part of a cycle left over).
  struct Sample {
    V p, c, shape;
    MaskOf<V> wrapped;
  };

  [[gnu::always_inline]] Sample next() {
    V c = phase;
    const MaskOf<V> wrapped = c > V(1.0f);
    c = select(wrapped, c - V(1.0f), c);
    const Sample s{previous, c, shape, wrapped};
    previous = c;
    phase = c + step;
    step = step + dStep;
    shape = shape + dShape;
    return s;
  }
};

// What the wrap buffer holds for a sample: the wrap's fraction, or -1.
template <class V>
[[gnu::always_inline]] inline V wrapValue(const typename PlainPhase<V>::Sample& s) {
  return select(s.wrapped, s.c, V(-1.0f));
}

// The phase of an oscillator that the one before it in the chain modulates
// (FM or sync, oscillator.h): the advance is step*(1 + fm*o), o that
// oscillator's sample, and where it wrapped (its wrap buffer holds the
// fraction w, else -1) a phase that follows it jumps to w instead of
// going its own way. A triangle or sine wraps and follows before it is
// sampled; a pulse (wrapsAfter) samples first, then advances, wraps and
// follows, so a wrap shows in the sample after it. The step, the shape and
// the FM depth ramp across the block.
template <class V>
struct ModulatedPhase {
  V previous, phase, step, shape, fm, dStep, dShape, dFm;
  MaskOf<V> follows, wrapsAfter;

  // One sample's phase interval [p, c] and shape, what the wrap buffer
  // holds for it (this phase's wrap or the one it followed, else -1), and
  // where the phase wrapped or followed.
  struct Sample {
    V p, c, shape, wrap;
    MaskOf<V> jumped;
  };

  // o and w: the previous oscillator's sample and wrap at this sample.
  [[gnu::always_inline]] Sample next(V o, V w) {
    const V advance = step * (V(1.0f) + fm * o);
    const V own = select(wrapsAfter, phase + advance, phase);
    const MaskOf<V> wrapped = own > V(1.0f);
    const MaskOf<V> jumped = wrapped | (follows & (w >= V(0.0f)));
    const V moved = select(wrapped, own - V(1.0f), select(jumped, w, own));
    const V c = select(wrapsAfter, phase, moved);
    const Sample s{previous, c, shape, select(jumped, moved, V(-1.0f)), jumped};
    previous = c;
    phase = select(wrapsAfter, moved, c + advance);
    step = step + dStep;
    shape = shape + dShape;
    fm = fm + dFm;
    return s;
  }
};

// The point values and averages of the waveforms are in wave_samples.h.

// --- Mixing an oscillator into the chain's sum (voice.h) -----------------------

template <class M>
struct MixModes {
  M crossfade, ring;
};

// Oscillator output o folded into the sum a with weights b and c = 1 - b:
// crossfade b*o + c*a, ring modulation (c + b*o)*a, any other mode a.
template <class V, class M>
[[gnu::always_inline]] inline V mix(const MixModes<M>& m, V b, V c, V a, V o) {
  return select(m.crossfade, b * o + c * a, select(m.ring, (c + b * o) * a, a));
}

// --- The state-variable filter (voice_effects.h) -------------------------------

template <class V>
struct FilterStep {
  V f, df, gain, damp, low, band;

  struct Taps {
    V low, high, band;
  };

  [[gnu::always_inline]] Taps next(V x) {
    low = low + f * band;
    const V high = gain * x - low - damp * band;
    band = band + f * high;
    f = f + df;
    return {low, high, band};
  }
};

template <class M>
struct FilterModes {
  M low, high, band, notch;
};

// The response of the filter's mode, or x where no mode is set.
template <class V, class M>
[[gnu::always_inline]] inline V filterOutput(const FilterModes<M>& m, const typename FilterStep<V>::Taps& t, V x) {
  return select(m.low, t.low, select(m.high, t.high, select(m.band, t.band, select(m.notch, t.low + t.high, x))));
}

// --- Distortion curves (voice_effects.h) ----------------------------------------

// Hard clip of gain*level*x (gainLevel) to -level..level.
template <class V>
[[gnu::always_inline]] inline V clip(V x, V gainLevel, V level, V negLevel) {
  V y = gainLevel * x;
  y = select(y > level, level, y);
  return select(y < negLevel, negLevel, y);
}

// The soft curve level*b*(12b^2 + 144)/(b^4 + 60b^2 + 144), b = gain*x.
template <class V>
[[gnu::always_inline]] inline V soft(V x, V gain, V level) {
  const V b = gain * x, b2 = b * b;
  return level * b * (V(12.0f) * b2 + V(144.0f)) / (b2 * b2 + V(60.0f) * b2 + V(144.0f));
}

// --- A voice's amplitude (voice.h) ------------------------------------------------

// The envelope's level ramped across the block and smoothed per sample,
// s = 0.95*s + 0.05*level, applied to x.
template <class V>
struct AmplitudeStep {
  V now, step, smoothed;

  [[gnu::always_inline]] V next(V x) {
    smoothed = V(0.95f) * smoothed + V(0.05f) * now;
    now = now + step;
    return x * smoothed;
  }
};

}  // namespace dsp
