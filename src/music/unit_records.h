// unit_records.h: the records of the song block's synth section that a
// unit stores as it is (its parameters), their defaults, and field by
// field their names in the song source, their sizes in the block and the
// ranges in which the synthesizer stays stable. The synth's units keep
// these records as their `params` and read them with readRecord
// (record_reader.h); the song compiler reads and writes the same records
// as source text and as block bytes.
//
//     Envelope env;
//     readRecord(in, env.params);                 // the loader
//     songc::FieldReader r(...); visitFields(record, r);   // the compiler
//
// visitFields(record, v) calls one visitor operation per field, in the
// order of the block:
//     u8 / u16 / i8 (name, field[, lo, hi])   whole numbers of 1, 2, 1 bytes
//     real (name, field, range)               an IEEE single
//     flag (name, field[, bytes])             a byte, on or off
//     choice (name, field, names)             a mode byte (synth_modes.h)
//     slot (name, field)                      a source byte and an amount
// A record starts at the unit's defaults, so a source spells out only what
// differs from a default unit. The containers (voice, instrument, synth,
// bus) are laid out by their units' load and by the compiler's block
// writer, with the type codes and limits below.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "music/synth_modes.h"

// Type codes of the units whose records carry one in the block.
enum UnitType : int {
  UnitContainer = 0,
  UnitEnvelope = 1,
  UnitLfo = 2,
  UnitControllerModulator = 3,
  UnitFilter = 5,
  UnitDistortion = 6,
  UnitDelay = 7,
  UnitChorus = 8,
};

// A voice's chain: 1 to kMaxOscillators oscillators, up to kMaxVoiceEffects
// effects.
inline constexpr int kMaxOscillators = 32;
inline constexpr int kMaxVoiceEffects = 8;
// The blocks a delay reaches back: its delay plus its feedback distance.
inline constexpr int kDelayReach = 128;

// --- Field kinds --------------------------------------------------------------

// The values a real field may take, both ends included.
struct FieldRange {
  float lo, hi;
};

// Weights of a one-pole smoother, crossfade or pan, and levels that stay
// within 0..1 (sustain, shape).
inline constexpr FieldRange kUnitRange{0.0f, 1.0f};
// Signed amounts of the same size: velocity scaling, Lfo offset, detune
// (-1 stops the pitch, 1 doubles it), FM depth, filter cutoff.
inline constexpr FieldRange kSignedUnitRange{-1.0f, 1.0f};
// Gains of a signal path: volumes, sends, wet and dry levels, filter input
// gain, distortion level.
inline constexpr FieldRange kLevelRange{-4.0f, 4.0f};
// A distortion's drive before it clips or folds.
inline constexpr FieldRange kDriveRange{-64.0f, 64.0f};
// A feedback loop decays only while its gain stays below 1.
inline constexpr FieldRange kFeedbackRange{-0.99f, 0.99f};
// The state-variable filter with damping 1 - resonance is stable for
// damping above 0 and below 1.5 at the highest cutoff.
inline constexpr FieldRange kResonanceRange{-0.4f, 0.99f};
// The depth of a modulation slot.
inline constexpr FieldRange kSlotAmountRange{-16.0f, 16.0f};
// The chorus taps stay inside its ring of two blocks only for a depth of
// 0..2 and phases that do not run backwards (rate and spread from 0).
inline constexpr FieldRange kChorusRateRange{0.0f, 1.0f};
inline constexpr FieldRange kChorusDepthRange{0.0f, 2.0f};
inline constexpr FieldRange kChorusSpreadRange{0.0f, 2.0f};

// The names of a choice's values 0, 1, ...
using ModeNames = std::span<const std::string_view>;

// Which bytes switch a flag on in the synthesizer. Once loaded, a unit's
// flag holds 0 or 1; the compiler keeps the byte as it stands.
enum class FlagBytes { NonZero, OnlyOne };

// A modulation slot: the index of a modulator in the voice's table and a
// depth; amount 0 (or a source past the table) switches it off.
struct ModulationSlot {
  std::uint8_t source = 0;
  float amount = 0.0f;
  bool operator==(const ModulationSlot&) const = default;
};

// --- Modulators (modulators.h) --------------------------------------------------

struct EnvelopeRecord {
  std::uint8_t attack = 1;
  std::uint8_t decay = 8;
  std::uint8_t release = 2;
  float sustain = 0.1f;
  float velocityAmount = 1.0f;
  std::uint8_t hold = 1;
  bool operator==(const EnvelopeRecord&) const = default;
};

template <class V>
void visitFields(EnvelopeRecord& r, V& v) {
  v.u8("attack", r.attack);
  v.u8("decay", r.decay);
  v.u8("release", r.release);
  v.real("sustain", r.sustain, kUnitRange);
  v.real("velocity", r.velocityAmount, kSignedUnitRange);
  v.flag("hold", r.hold);
}

struct LfoRecord {
  LfoWave waveform = LfoWave::RandomRamps;
  std::uint8_t reservedFlag = 1;  // stored in the song, no effect
  float offset = 0.0f;
  std::uint8_t fadeIn = 32;
  std::uint8_t retrigger = 1;
  float reservedLevel = 0.0f;  // stored in the song, no effect
  std::uint16_t period = 16;
  bool operator==(const LfoRecord&) const = default;
};

template <class V>
void visitFields(LfoRecord& r, V& v) {
  v.choice("wave", r.waveform, kLfoWaveNames);
  v.flag("reserved", r.reservedFlag);
  v.real("offset", r.offset, kSignedUnitRange);
  v.u8("fadein", r.fadeIn);
  v.flag("retrigger", r.retrigger);
  v.real("reservedlevel", r.reservedLevel, kSignedUnitRange);
  v.u16("period", r.period, 1);
}

struct ControllerRecord {
  float smoothing = 0.01f;
  std::uint8_t controller = 2;
  bool operator==(const ControllerRecord&) const = default;
};

template <class V>
void visitFields(ControllerRecord& r, V& v) {
  v.real("smoothing", r.smoothing, kUnitRange);
  v.u8("controller", r.controller);
}

// --- Oscillators (oscillator.h) -------------------------------------------------

struct OscillatorRecord {
  float detune = 0.0f;
  float shape = 0.5f;
  std::uint8_t ratio = 2;
  std::int8_t transpose = 0;
  float glide = 0.0f;
  Waveform waveform = Waveform::Triangle;
  std::uint8_t sync = 0;
  MixMode mixMode = MixMode::Crossfade;
  float mixAmount = 1.0f;
  float fmAmount = 0.0f;
  // Slots 0-1 add to the shape, 2-3 scale the step, 4-5 add to the FM.
  std::array<ModulationSlot, 6> slots{};
  bool operator==(const OscillatorRecord&) const = default;
};

template <class V>
void visitFields(OscillatorRecord& r, V& v) {
  v.real("detune", r.detune, kSignedUnitRange);
  v.real("shape", r.shape, kUnitRange);
  v.u8("ratio", r.ratio);
  v.i8("transpose", r.transpose);
  v.real("glide", r.glide, kUnitRange);
  v.choice("wave", r.waveform, kWaveformNames);
  v.flag("sync", r.sync);
  v.choice("mixmode", r.mixMode, kMixModeNames);
  v.real("mix", r.mixAmount, kUnitRange);
  v.real("fm", r.fmAmount, kSignedUnitRange);
  v.slot("shape1", r.slots[0]);
  v.slot("shape2", r.slots[1]);
  v.slot("pitch1", r.slots[2]);
  v.slot("pitch2", r.slots[3]);
  v.slot("fm1", r.slots[4]);
  v.slot("fm2", r.slots[5]);
}

// --- Voice effects (voice_effects.h) --------------------------------------------

struct FilterRecord {
  FilterMode mode = FilterMode::LowPass;
  float cutoff = 0.1f;
  float resonance = 0.9f;
  float inputGain = 0.125f;
  // Slot 0 sweeps the cutoff, slot 1 adds to it, slot 2 scales slot 0.
  std::array<ModulationSlot, 3> slots{{{0, 1.0f}, {0, 0.0f}, {2, 1.0f}}};
  bool operator==(const FilterRecord&) const = default;
};

template <class V>
void visitFields(FilterRecord& r, V& v) {
  v.choice("mode", r.mode, kFilterModeNames);
  v.real("cutoff", r.cutoff, kSignedUnitRange);
  v.real("resonance", r.resonance, kResonanceRange);
  v.real("gain", r.inputGain, kLevelRange);
  v.slot("sweep", r.slots[0]);
  v.slot("add", r.slots[1]);
  v.slot("scale", r.slots[2]);
}

// Also an instrument's insert.
struct DistortionRecord {
  float gain = 1.0f;
  float level = 1.0f;
  DistortionMode mode = DistortionMode::Clip;
  bool operator==(const DistortionRecord&) const = default;
};

template <class V>
void visitFields(DistortionRecord& r, V& v) {
  v.real("gain", r.gain, kDriveRange);
  v.real("level", r.level, kLevelRange);
  v.choice("mode", r.mode, kDistortionModeNames);
}

// --- The mixer (synth.h), one record per instrument ---------------------------

struct MixerRecord {
  float volume = 1.0f;
  float pan = 0.5f;
  std::array<float, 3> sends{0.0f, 0.0f, 0.0f};
  bool operator==(const MixerRecord&) const = default;
};

template <class V>
void visitFields(MixerRecord& r, V& v) {
  v.real("volume", r.volume, kLevelRange);
  v.real("pan", r.pan, kUnitRange);
  v.real("send0", r.sends[0], kLevelRange);
  v.real("send1", r.sends[1], kLevelRange);
  v.real("send2", r.sends[2], kLevelRange);
}

// --- Bus effects (bus_effects.h) -----------------------------------------------

// One side of a delay: delay and feedback distance in blocks, with
// delay + distance at most kDelayReach.
struct DelaySide {
  std::uint8_t delay;
  std::uint8_t distance;
  float wet;
  float feedback;
  bool operator==(const DelaySide&) const = default;
};

struct DelayRecord {
  DelaySide left{32, 32, 0.5f, 0.5f};
  DelaySide right{16, 32, 0.5f, 0.5f};
  float dry = 0.5f;
  bool operator==(const DelayRecord&) const = default;
};

template <class V>
void visitFields(DelayRecord& r, V& v) {
  v.u8("ldelay", r.left.delay, 0, kDelayReach);
  v.u8("ldist", r.left.distance, 0, kDelayReach);
  v.real("lwet", r.left.wet, kLevelRange);
  v.real("lfb", r.left.feedback, kFeedbackRange);
  v.u8("rdelay", r.right.delay, 0, kDelayReach);
  v.u8("rdist", r.right.distance, 0, kDelayReach);
  v.real("rwet", r.right.wet, kLevelRange);
  v.real("rfb", r.right.feedback, kFeedbackRange);
  v.real("dry", r.dry, kLevelRange);
}

struct ChorusRecord {
  float rate = 0.02f;
  float depth = 0.4f;
  float spread = 1.0f;
  float feedback = 0.1f;
  float wet = -1.0f;
  float dry = 0.0f;
  std::uint8_t interpolate = 1;
  bool operator==(const ChorusRecord&) const = default;
};

template <class V>
void visitFields(ChorusRecord& r, V& v) {
  v.real("rate", r.rate, kChorusRateRange);
  v.real("depth", r.depth, kChorusDepthRange);
  v.real("spread", r.spread, kChorusSpreadRange);
  v.real("feedback", r.feedback, kFeedbackRange);
  v.real("wet", r.wet, kLevelRange);
  v.real("dry", r.dry, kLevelRange);
  v.flag("interpolate", r.interpolate, FlagBytes::OnlyOne);
}
