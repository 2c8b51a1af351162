// wave_samples.h: one sample of the averaged triangle and pulse waveforms.
//
//     float y = triangleSample(previousPhase, phase, shape);     // one voice
//     V y = dsp::triangleAverage(p, c, s);                       // any lanes
//
// A waveform read at single points aliases badly wherever it has a corner
// or a step: the point value jumps between two samples no matter how little
// of the cycle lay beyond the corner. These functions return the average of
// the waveform over the phase interval the sample covered instead, from the
// previous phase p to the current phase c (across the wrap when c < p),
// which is the box filter of one sample applied before sampling. Away from
// the corners the interval holds one straight piece and the point value at
// c is used as it stands.
//
// Like the other per-sample steps (sample_steps.h) the values are written
// once over the value type. The averages select among their cases, so they
// compute every case; one voice takes them only where its interval may hold
// a corner (dsp::holdsCorner), and the lanes only where one of their lanes'
// intervals may, since elsewhere every case gives way to the point value.
#pragma once

#include "engine/portable_math.h"
#include "music/sample_steps.h"

namespace dsp {

// The triangle's point value with its peak at s: from -1 at 0 up to +1 at
// s, back to -1 at 1. The piece is chosen before the one division, which
// gives the quotient of dividing in each piece.
template <class V>
[[gnu::always_inline]] inline V trianglePoint(V x, V s) {
  const MaskOf<V> rising = x < s;
  return select(rising, V(2.0f) * x, V(2.0f) * (V(1.0f) - x)) / select(rising, s, V(1.0f) - s) - V(1.0f);
}

// The pulse's point value: -1 for the first s of a cycle, then +1.
template <class V>
[[gnu::always_inline]] inline V pulsePoint(V x, V s) {
  return select(s < x, V(1.0f), V(-1.0f));
}

// Whether the interval [p, c] may hold a corner of the triangle or the
// pulse: it wraps (c < p) or rises across the shape. Every averaged case
// below lies inside it.
template <class V>
[[gnu::always_inline]] inline MaskOf<V> holdsCorner(V p, V c, V s) {
  return (c < p) | ((p < s) & (s < c));
}

// Triangle averaged over [p, c], with T its point value. Each straight
// piece of the interval counts its length times T at the piece's end (a
// piece ending at the peak counts +1, one ending at the wrap counts -1),
// divided by the interval's length:
//     p < s < c   ((s - p) + (c - s)*T(c)) / (c - p)
//     c < s < p   (-(1 - p) + c*T(c)) / (c + 1 - p)          wrapped
//     s < c < p   (-(1 - p) + s + (c - s)*T(c)) / (c + 1 - p) wrapped
//     otherwise   T(c)
template <class V>
[[gnu::always_inline]] inline V triangleAverage(V p, V c, V s) {
  const V one(1.0f), t = trianglePoint(c, s);
  const V rising = ((s - p) + (c - s) * t) / (c - p);
  const V wrappedLow = (-(one - p) + c * t) / (c + one - p);
  const V wrappedHigh = (-(one - p) + s + (c - s) * t) / (c + one - p);
  return select((p < s) & (s < c), rising,
                select((c < s) & (s < p), wrappedLow, select((s < c) & (c < p), wrappedHigh, t)));
}

// Pulse averaged over [p, c]: -1 for the first s of a cycle, then +1. The
// low and high parts of the interval weigh in by their lengths:
//     p > s, c > s, p > c   1 - s/(c + 1 - p)    wrapped inside the high part
//     p < s < c             (c - 2s + p) / (c - p)
//     c <= s < p            (1 - c - p) / (c + 1 - p)
//     otherwise             the point value at c
// The first case keeps the sound's own formula (1 - 2s/(c + 1 - p) would be
// the exact mean).
template <class V>
[[gnu::always_inline]] inline V pulseAverage(V p, V c, V s) {
  const V one(1.0f);
  const V wrappedHigh = one - s / (c + one - p);
  const V rising = (c - V(2.0f) * s + p) / (c - p);
  const V falling = (one - c - p) / (c + one - p);
  return select((p > s) & (c > s) & (p > c), wrappedHigh,
                select((p < s) & (s < c), rising, select((c <= s) & (s < p), falling, pulsePoint(c, s))));
}

// The sine is the triangle bent by y -> sin(pi*y/2), its angle taken as
// ((y + 1)/2 - 1/2) half turns, in the factors the sound has always used.
inline constexpr float kHalfTurn = 3.14159265f;

template <class V>
[[gnu::always_inline]] inline V sineAngle(V y) {
  return ((y + V(1.0f)) * V(0.5f) - V(0.5f)) * V(kHalfTurn);
}

}  // namespace dsp

// One voice's sine sample from its triangle sample y.
inline float sineSample(float y) { return pmath::sin(dsp::sineAngle(y)); }

// One voice's samples, computing the averages only where they can differ
// from the point value.
inline float triangleSample(float p, float c, float s) {
  return dsp::holdsCorner(p, c, s) ? dsp::triangleAverage(p, c, s) : dsp::trianglePoint(c, s);
}

inline float pulseSample(float p, float c, float s) {
  return dsp::holdsCorner(p, c, s) ? dsp::pulseAverage(p, c, s) : dsp::pulsePoint(c, s);
}
