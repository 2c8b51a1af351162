// The named fields of every record, in one place for reading and writing
// source text. visitFields(record, visitor) calls one visitor operation per
// field: u8, i8, u16, real, flag (an on/off byte), choice (a byte named from
// a list), note (a key) or slot (a modulation slot "SOURCE:AMOUNT").
#pragma once

#include <span>
#include <string_view>

#include "song_model.h"

namespace songc {

// The names of a choice's values 0, 1, ...; a value past the end is
// written as its number.
using Names = std::span<const std::string_view>;

inline constexpr std::string_view kOscillatorWaves[] = {"sine", "pulse", "none", "tri", "stepnoise", "cyclenoise"};
inline constexpr std::string_view kLfoWaves[] = {"sine", "saw", "square", "tri", "randstep", "randramp"};
inline constexpr std::string_view kFilterModes[] = {"lowpass", "highpass", "bandpass", "notch"};
inline constexpr std::string_view kDistortionModes[] = {"clip", "soft", "sine"};
inline constexpr std::string_view kMixModes[] = {"cross", "ring"};

template <typename V>
void visitFields(EnvelopeRecord& r, V& v) {
  v.u8("attack", r.attack);
  v.u8("decay", r.decay);
  v.u8("release", r.release);
  v.real("sustain", r.sustain);
  v.real("velocity", r.velocityAmount);
  v.flag("hold", r.hold);
}

template <typename V>
void visitFields(LfoRecord& r, V& v) {
  v.choice("wave", r.waveform, kLfoWaves);
  v.u16("period", r.period);
  v.real("offset", r.offset);
  v.u8("fadein", r.fadeIn);
  v.flag("retrigger", r.retrigger);
  v.flag("reserved", r.reservedFlag);
  v.real("reservedlevel", r.reservedLevel);
}

template <typename V>
void visitFields(ControllerRecord& r, V& v) {
  v.u8("controller", r.controller);
  v.real("smoothing", r.smoothing);
}

template <typename V>
void visitFields(OscillatorRecord& r, V& v) {
  v.choice("wave", r.waveform, kOscillatorWaves);
  v.real("shape", r.shape);
  v.u8("ratio", r.ratio);
  v.i8("transpose", r.transpose);
  v.real("detune", r.detune);
  v.real("glide", r.glide);
  v.flag("sync", r.sync);
  v.choice("mixmode", r.mixMode, kMixModes);
  v.real("mix", r.mixAmount);
  v.real("fm", r.fmAmount);
  v.slot("shape1", r.mods[0]);
  v.slot("shape2", r.mods[1]);
  v.slot("pitch1", r.mods[2]);
  v.slot("pitch2", r.mods[3]);
  v.slot("fm1", r.mods[4]);
  v.slot("fm2", r.mods[5]);
}

template <typename V>
void visitFields(FilterRecord& r, V& v) {
  v.choice("mode", r.mode, kFilterModes);
  v.real("cutoff", r.cutoff);
  v.real("resonance", r.resonance);
  v.real("gain", r.inputGain);
  v.slot("sweep", r.mods[0]);
  v.slot("add", r.mods[1]);
  v.slot("scale", r.mods[2]);
}

template <typename V>
void visitFields(DistortionRecord& r, V& v) {
  v.choice("mode", r.mode, kDistortionModes);
  v.real("gain", r.gain);
  v.real("level", r.level);
}

template <typename V>
void visitFields(MixerRecord& r, V& v) {
  v.real("volume", r.volume);
  v.real("pan", r.pan);
  v.real("send0", r.sends[0]);
  v.real("send1", r.sends[1]);
  v.real("send2", r.sends[2]);
}

template <typename V>
void visitFields(DelayRecord& r, V& v) {
  v.u8("ldelay", r.leftDelay);
  v.u8("ldist", r.leftDistance);
  v.real("lwet", r.leftWet);
  v.real("lfb", r.leftFeedback);
  v.u8("rdelay", r.rightDelay);
  v.u8("rdist", r.rightDistance);
  v.real("rwet", r.rightWet);
  v.real("rfb", r.rightFeedback);
  v.real("dry", r.dry);
}

template <typename V>
void visitFields(ChorusRecord& r, V& v) {
  v.real("rate", r.rate);
  v.real("depth", r.depth);
  v.real("spread", r.spread);
  v.real("feedback", r.feedback);
  v.real("wet", r.wet);
  v.real("dry", r.dry);
  v.flag("interpolate", r.interpolate);
}

template <typename V>
void visitFields(LayerRecord& r, V& v) {
  v.u8("voices", r.polyphony);
}

template <typename V>
void visitFields(VoiceRecord& r, V& v) {
  v.note("low", r.keyLow);
  v.note("high", r.keyHigh);
}

}  // namespace songc
