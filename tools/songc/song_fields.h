// The named fields of every record, in one place for reading and writing
// source text. visitFields(record, visitor) calls one visitor operation per
// field: u8, i8, u16, real, flag (an on/off byte), choice (a byte named from
// a list), note (a key) or slot (a modulation slot "SOURCE:AMOUNT").
// Every real field carries the range in which the synthesizer stays stable
// (docs/soundtrack.md lists them); the reader refuses values outside it.
#pragma once

#include <span>
#include <string_view>

#include "music/synth_modes.h"
#include "song_model.h"

namespace songc {

// The names of a choice's values 0, 1, ... (the synthesizer's mode
// tables, synth_modes.h); a value past the end is written as its number.
using Names = std::span<const std::string_view>;


// The blocks a delay reaches back: its delay plus its feedback distance.
inline constexpr int kDelayReach = 128;

// The values a real field may take, both ends included.
struct Range {
  float lo, hi;
};

// Weights of a one-pole smoother, crossfade or pan, and levels that stay
// within 0..1 (sustain, shape).
inline constexpr Range kUnitRange{0.0f, 1.0f};
// Signed amounts of the same size: velocity scaling, Lfo offset, detune
// (-1 stops the pitch, 1 doubles it), FM depth, filter cutoff.
inline constexpr Range kSignedUnitRange{-1.0f, 1.0f};
// Gains of a signal path: volumes, sends, wet and dry levels, filter input
// gain, distortion level.
inline constexpr Range kLevelRange{-4.0f, 4.0f};
// A distortion's drive before it clips or folds.
inline constexpr Range kDriveRange{-64.0f, 64.0f};
// A feedback loop decays only while its gain stays below 1.
inline constexpr Range kFeedbackRange{-0.99f, 0.99f};
// The state-variable filter with damping 1 - resonance is stable for
// damping above 0 and below 1.5 at the highest cutoff.
inline constexpr Range kResonanceRange{-0.4f, 0.99f};
// The depth of a modulation slot.
inline constexpr Range kSlotAmountRange{-16.0f, 16.0f};
// The chorus taps stay inside its ring of two blocks only for a depth of
// 0..2 and phases that do not run backwards (rate and spread from 0).
inline constexpr Range kChorusRateRange{0.0f, 1.0f};
inline constexpr Range kChorusDepthRange{0.0f, 2.0f};
inline constexpr Range kChorusSpreadRange{0.0f, 2.0f};

template <typename V>
void visitFields(EnvelopeRecord& r, V& v) {
  v.u8("attack", r.attack);
  v.u8("decay", r.decay);
  v.u8("release", r.release);
  v.real("sustain", r.sustain, kUnitRange);
  v.real("velocity", r.velocityAmount, kSignedUnitRange);
  v.flag("hold", r.hold);
}

template <typename V>
void visitFields(LfoRecord& r, V& v) {
  v.choice("wave", r.waveform, kLfoWaveNames);
  v.u16("period", r.period, 1);
  v.real("offset", r.offset, kSignedUnitRange);
  v.u8("fadein", r.fadeIn);
  v.flag("retrigger", r.retrigger);
  v.flag("reserved", r.reservedFlag);
  v.real("reservedlevel", r.reservedLevel, kSignedUnitRange);
}

template <typename V>
void visitFields(ControllerRecord& r, V& v) {
  v.u8("controller", r.controller);
  v.real("smoothing", r.smoothing, kUnitRange);
}

template <typename V>
void visitFields(OscillatorRecord& r, V& v) {
  v.choice("wave", r.waveform, kWaveformNames);
  v.real("shape", r.shape, kUnitRange);
  v.u8("ratio", r.ratio);
  v.i8("transpose", r.transpose);
  v.real("detune", r.detune, kSignedUnitRange);
  v.real("glide", r.glide, kUnitRange);
  v.flag("sync", r.sync);
  v.choice("mixmode", r.mixMode, kMixModeNames);
  v.real("mix", r.mixAmount, kUnitRange);
  v.real("fm", r.fmAmount, kSignedUnitRange);
  v.slot("shape1", r.mods[0]);
  v.slot("shape2", r.mods[1]);
  v.slot("pitch1", r.mods[2]);
  v.slot("pitch2", r.mods[3]);
  v.slot("fm1", r.mods[4]);
  v.slot("fm2", r.mods[5]);
}

template <typename V>
void visitFields(FilterRecord& r, V& v) {
  v.choice("mode", r.mode, kFilterModeNames);
  v.real("cutoff", r.cutoff, kSignedUnitRange);
  v.real("resonance", r.resonance, kResonanceRange);
  v.real("gain", r.inputGain, kLevelRange);
  v.slot("sweep", r.mods[0]);
  v.slot("add", r.mods[1]);
  v.slot("scale", r.mods[2]);
}

template <typename V>
void visitFields(DistortionRecord& r, V& v) {
  v.choice("mode", r.mode, kDistortionModeNames);
  v.real("gain", r.gain, kDriveRange);
  v.real("level", r.level, kLevelRange);
}

template <typename V>
void visitFields(MixerRecord& r, V& v) {
  v.real("volume", r.volume, kLevelRange);
  v.real("pan", r.pan, kUnitRange);
  v.real("send0", r.sends[0], kLevelRange);
  v.real("send1", r.sends[1], kLevelRange);
  v.real("send2", r.sends[2], kLevelRange);
}

template <typename V>
void visitFields(DelayRecord& r, V& v) {
  v.u8("ldelay", r.leftDelay, 0, kDelayReach);
  v.u8("ldist", r.leftDistance, 0, kDelayReach);
  v.real("lwet", r.leftWet, kLevelRange);
  v.real("lfb", r.leftFeedback, kFeedbackRange);
  v.u8("rdelay", r.rightDelay, 0, kDelayReach);
  v.u8("rdist", r.rightDistance, 0, kDelayReach);
  v.real("rwet", r.rightWet, kLevelRange);
  v.real("rfb", r.rightFeedback, kFeedbackRange);
  v.real("dry", r.dry, kLevelRange);
}

template <typename V>
void visitFields(ChorusRecord& r, V& v) {
  v.real("rate", r.rate, kChorusRateRange);
  v.real("depth", r.depth, kChorusDepthRange);
  v.real("spread", r.spread, kChorusSpreadRange);
  v.real("feedback", r.feedback, kFeedbackRange);
  v.real("wet", r.wet, kLevelRange);
  v.real("dry", r.dry, kLevelRange);
  v.flag("interpolate", r.interpolate);
}

template <typename V>
void visitFields(LayerRecord& r, V& v) {
  v.u8("voices", r.polyphony, 1);
}

template <typename V>
void visitFields(VoiceRecord& r, V& v) {
  v.note("low", r.keyLow);
  v.note("high", r.keyHigh);
}

}  // namespace songc
