// Song model shared by the song compiler and decompiler.
//
// The model mirrors the binary song block field by field: every record of
// the synth section ("+SNT" ... "-SNT") and of the pattern section ("VURT")
// has a struct whose members start at the synthesizer's own defaults, so a
// source file only spells out what differs from a default voice. The
// records a unit keeps as they stand (EnvelopeRecord ... ChorusRecord,
// MixerRecord) are the synthesizer's own, described once for its loader
// and for us in music/unit_records.h; the containers and the pattern
// section are ours. The text reader fills a SongModel, the block writer
// turns it into bytes; the block reader and the text writer go the other
// way.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "music/unit_records.h"

namespace songc {

// Modulators (the control sources of a voice, indexed by their position).
using ModulatorRecord = std::variant<EnvelopeRecord, LfoRecord, ControllerRecord>;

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
