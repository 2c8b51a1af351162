// Song model shared by the song compiler and decompiler.
//
// The model mirrors the binary song block field by field: every record of
// the synth section ("+SNT" ... "-SNT") and of the pattern section ("VURT")
// has a struct here whose members start at the synthesizer's own defaults,
// so a source file only spells out what differs from a default voice. The
// text reader fills a SongModel, the block writer turns it into bytes; the
// block reader and the text writer go the other way.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace songc {

// Modulators (the control sources of a voice, indexed by their position).
struct EnvelopeRecord {
  std::uint8_t attack = 1;
  std::uint8_t decay = 8;
  std::uint8_t release = 2;
  float sustain = 0.1f;
  float velocityAmount = 1.0f;
  std::uint8_t hold = 1;
  bool operator==(const EnvelopeRecord&) const = default;
};

struct LfoRecord {
  std::uint8_t waveform = 5;
  std::uint8_t reservedFlag = 1;
  float offset = 0.0f;
  std::uint8_t fadeIn = 32;
  std::uint8_t retrigger = 1;
  float reservedLevel = 0.0f;
  std::uint16_t period = 16;
  bool operator==(const LfoRecord&) const = default;
};

struct ControllerRecord {
  float smoothing = 0.01f;
  std::uint8_t controller = 2;
  bool operator==(const ControllerRecord&) const = default;
};

using ModulatorRecord = std::variant<EnvelopeRecord, LfoRecord, ControllerRecord>;

// A modulation slot: modulator index and depth; amount 0 switches it off.
struct ModSlot {
  std::uint8_t source = 0;
  float amount = 0.0f;
  bool operator==(const ModSlot&) const = default;
};

struct OscillatorRecord {
  float detune = 0.0f;
  float shape = 0.5f;
  std::uint8_t ratio = 2;
  std::int8_t transpose = 0;
  float glide = 0.0f;
  std::uint8_t waveform = 3;
  std::uint8_t sync = 0;
  std::uint8_t mixMode = 0;
  float mixAmount = 1.0f;
  float fmAmount = 0.0f;
  // Slots 0-1 add to the shape, 2-3 scale the pitch step, 4-5 add to FM.
  std::array<ModSlot, 6> mods{};
  bool operator==(const OscillatorRecord&) const = default;
};

struct FilterRecord {
  std::uint8_t mode = 0;
  float cutoff = 0.1f;
  float resonance = 0.9f;
  float inputGain = 0.125f;
  // Slot 0 sweeps the cutoff, slot 1 adds to it, slot 2 scales slot 0.
  std::array<ModSlot, 3> mods{{{0, 1.0f}, {0, 0.0f}, {2, 1.0f}}};
  bool operator==(const FilterRecord&) const = default;
};

struct DistortionRecord {
  float gain = 1.0f;
  float level = 1.0f;
  std::uint8_t mode = 0;
  bool operator==(const DistortionRecord&) const = default;
};

using VoiceEffectRecord = std::variant<FilterRecord, DistortionRecord>;

struct VoiceRecord {
  std::uint8_t keyLow = 0;
  std::uint8_t keyHigh = 255;
  // Entry 0 is always the amplitude envelope.
  std::vector<ModulatorRecord> modulators{EnvelopeRecord{}};
  std::vector<OscillatorRecord> oscillators{OscillatorRecord{}};
  std::vector<VoiceEffectRecord> effects{FilterRecord{}};
  bool operator==(const VoiceRecord&) const = default;
};

struct LayerRecord {
  std::uint8_t polyphony = 8;
  VoiceRecord voice;
  bool operator==(const LayerRecord&) const = default;
};

struct InstrumentRecord {
  std::vector<LayerRecord> layers{LayerRecord{}};
  bool insertEnabled = false;
  DistortionRecord insert;
  bool operator==(const InstrumentRecord&) const = default;
};

struct MixerRecord {
  float volume = 1.0f;
  float pan = 0.5f;
  std::array<float, 3> sends{0.0f, 0.0f, 0.0f};
  bool operator==(const MixerRecord&) const = default;
};

struct DelayRecord {
  std::uint8_t leftDelay = 32;
  std::uint8_t leftDistance = 32;
  float leftWet = 0.5f;
  float leftFeedback = 0.5f;
  std::uint8_t rightDelay = 16;
  std::uint8_t rightDistance = 32;
  float rightWet = 0.5f;
  float rightFeedback = 0.5f;
  float dry = 0.5f;
  bool operator==(const DelayRecord&) const = default;
};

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

// An empty slot (monostate) is left out of the bus's slot mask, so the
// synthesizer keeps whatever effect it already had there.
using BusEffectRecord = std::variant<std::monostate, DelayRecord, ChorusRecord>;

struct BusRecord {
  std::array<BusEffectRecord, 3> slots{};
  bool operator==(const BusRecord&) const = default;
};

constexpr int kInstrumentCount = 16;
constexpr int kBusCount = 3;
constexpr int kTrackCount = 16;
constexpr int kPatternSlots = 255;
constexpr int kColumns = 16;
constexpr int kMaxPatternRows = 64;
constexpr int kOrderEntryBytes = 9;

// Order entry bytes: pattern, transpose, controller A, A start, A end,
// controller B, B start, B end, reserved.
using OrderEntry = std::array<std::uint8_t, kOrderEntryBytes>;

struct TrackRecord {
  int index = 0;
  std::vector<OrderEntry> entries;
  bool operator==(const TrackRecord&) const = default;
};

struct PatternCell {
  std::uint8_t note = 0;      // 0 nothing, 255 note-off
  std::uint8_t velocity = 0;
  std::uint8_t command = 0;   // 0 nothing, 255 set speed, else a controller
  std::uint8_t value = 0;
  bool operator==(const PatternCell&) const = default;
};

using PatternRow = std::array<PatternCell, kColumns>;

struct PatternRecord {
  int index = 0;
  std::vector<PatternRow> rows;
  bool operator==(const PatternRecord&) const = default;
};

struct SongModel {
  std::array<InstrumentRecord, kInstrumentCount> instruments{};
  std::array<MixerRecord, kInstrumentCount> mixer{};
  std::array<BusRecord, kBusCount> buses{};

  std::uint16_t version = 259;
  std::uint8_t reserved = 0;
  std::uint8_t tempo = 125;
  std::uint8_t speed = 6;
  std::uint8_t stepUnits = 16;
  std::vector<TrackRecord> tracks;      // in block order
  std::vector<PatternRecord> patterns;  // in block order
  bool operator==(const SongModel&) const = default;
};

}  // namespace songc
