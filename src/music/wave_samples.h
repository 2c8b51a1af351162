// wave_samples.h: one sample of the averaged triangle and pulse waveforms.
//
//     float y = triangleSample(previousPhase, phase, shape);
//
// A waveform read at single points aliases badly wherever it has a corner
// or a step: the point value jumps between two samples no matter how little
// of the cycle lay beyond the corner. These functions return the average of
// the waveform over the phase interval the sample covered instead, from the
// previous phase p to the current phase c (across the wrap when c < p),
// which is the box filter of one sample applied before sampling. Away from
// the corners the interval holds one straight piece and the point value at
// c is used as it stands; only the samples whose interval contains a corner
// or the wrap pay for the division.
//
// Both are inline: the oscillators call them once per sample, and the lane
// renderer calls them for the rare lanes whose interval holds a corner.
#pragma once

// Triangle point value with its peak at s: rises from -1 at 0 to +1 at s,
// falls back to -1 at 1.
inline float triangleAt(float x, float s) {
  return x < s ? 2.0f * x / s - 1.0f : 2.0f * (1.0f - x) / (1.0f - s) - 1.0f;
}

// Triangle averaged over [p, c]. Each straight piece of the interval counts
// its length times T at the piece's end (a piece ending at the peak counts
// +1, one ending at the wrap counts -1), divided by the interval's length:
//     p < s < c   ((s - p) + (c - s)*T(c)) / (c - p)
//     c < s < p   (-(1 - p) + c*T(c)) / (c + 1 - p)          wrapped
//     s < c < p   (-(1 - p) + s + (c - s)*T(c)) / (c + 1 - p) wrapped
//     otherwise   T(c)
inline float triangleSample(float p, float c, float s) {
  if (p < s && s < c) return ((s - p) + (c - s) * triangleAt(c, s)) / (c - p);
  if (c < s && s < p) return (-(1.0f - p) + c * triangleAt(c, s)) / (c + 1.0f - p);
  if (s < c && c < p) return (-(1.0f - p) + s + (c - s) * triangleAt(c, s)) / (c + 1.0f - p);
  return triangleAt(c, s);
}

// Pulse averaged over [p, c]: -1 for the first s of a cycle, then +1. The
// low and high parts of the interval weigh in by their lengths:
//     p > s, c > s, p > c   1 - s/(c + 1 - p)    wrapped inside the high part
//     p < s < c             (c - 2s + p) / (c - p)
//     c <= s < p            (1 - c - p) / (c + 1 - p)
//     otherwise             the point value at c
// The first case keeps the sound's own formula (1 - 2s/(c + 1 - p) would be
// the exact mean).
inline float pulseSample(float p, float c, float s) {
  if (p > s && c > s && p > c) return 1.0f - s / (c + 1.0f - p);
  if (p < s && s < c) return (c - 2.0f * s + p) / (c - p);
  if (c <= s && s < p) return (1.0f - c - p) / (c + 1.0f - p);
  return c > s ? 1.0f : -1.0f;
}
