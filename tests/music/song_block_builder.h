// song_block_builder.h: writes small song blocks for the music tests.
//
//     TestSynth synth;                          // 16 default instruments
//     synth.instruments[0].layers[0].voice.oscillators[0].waveform = 1;
//     TestPatterns patterns;
//     patterns.tracks.push_back({0, {{.pattern = 1}}});
//     patterns.patterns.push_back({1, 64, {{0, {60, 255}}}});
//     std::vector<std::uint8_t> block = buildBlock(synth, patterns);
//
// Every record starts at the synthesizer's defaults, so a test spells out
// only what it is about. Raw bytes can be appended with BlockWriter.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct BlockWriter {
  std::vector<std::uint8_t> bytes;

  void u8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void u16(std::uint32_t v) { u8(v), u8(v >> 8); }
  void u32(std::uint32_t v) { u16(v), u16(v >> 16); }
  void f32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  void text(const char* s) {
    for (; *s; ++s) u8(static_cast<std::uint8_t>(*s));
  }
};

struct EnvRec {
  std::uint8_t attack = 1, decay = 8, release = 2;
  float sustain = 0.1f, velocityAmount = 1.0f;
  std::uint8_t hold = 1;
};
struct LfoRec {
  std::uint8_t waveform = 5, reservedFlag = 1;
  float offset = 0.0f;
  std::uint8_t fadeIn = 32, retrigger = 1;
  float reservedLevel = 0.0f;
  std::uint16_t period = 16;
};
struct CtrlRec {
  float smoothing = 0.01f;
  std::uint8_t controller = 2;
};
// A type byte that names no unit, for refused blocks.
struct BadTypeRec {
  std::uint8_t type = 9;
};
using ModRec = std::variant<EnvRec, LfoRec, CtrlRec, BadTypeRec>;

struct SlotRec {
  std::uint8_t source = 0;
  float amount = 0.0f;
};
struct OscRec {
  float detune = 0.0f, shape = 0.5f;
  std::uint8_t ratio = 2;
  std::int8_t transpose = 0;
  float glide = 0.0f;
  std::uint8_t waveform = 3, sync = 0, mixMode = 0;
  float mixAmount = 1.0f, fmAmount = 0.0f;
  std::array<SlotRec, 6> slots{};
};
struct FilterRec {
  std::uint8_t mode = 0;
  float cutoff = 0.1f, resonance = 0.9f, inputGain = 0.125f;
  std::array<SlotRec, 3> slots{{{0, 1.0f}, {0, 0.0f}, {2, 1.0f}}};
};
struct DistRec {
  float gain = 1.0f, level = 1.0f;
  std::uint8_t mode = 0;
};
using EffectRec = std::variant<FilterRec, DistRec, BadTypeRec>;

struct VoiceRec {
  std::uint8_t keyLow = 0, keyHigh = 255;
  std::uint8_t firstModulatorType = 1;  // read and ignored by the loader
  EnvRec envelope;
  std::vector<ModRec> modulators;  // after the envelope
  std::optional<std::uint8_t> modulatorCount;  // default: 1 + modulators
  std::vector<OscRec> oscillators{OscRec{}};
  std::vector<EffectRec> effects{FilterRec{}};
};
struct LayerRec {
  std::uint8_t polyphony = 8;
  VoiceRec voice;
};
struct InstrumentRec {
  std::vector<LayerRec> layers{LayerRec{}};
  std::optional<DistRec> insert;
};

struct DelayRec {
  std::uint8_t leftDelay = 32, leftDistance = 32;
  float leftWet = 0.5f, leftFeedback = 0.5f;
  std::uint8_t rightDelay = 16, rightDistance = 32;
  float rightWet = 0.5f, rightFeedback = 0.5f;
  float dry = 0.5f;
};
struct ChorusRec {
  float rate = 0.02f, depth = 0.4f, spread = 1.0f, feedback = 0.1f, wet = -1.0f, dry = 0.0f;
  std::uint8_t interpolate = 1;
};
using BusEffectRec = std::variant<DelayRec, ChorusRec>;
struct BusRec {
  std::array<std::optional<BusEffectRec>, 3> slots;
};

struct MixRec {
  float volume = 1.0f, pan = 0.5f;
  std::array<float, 3> sends{};
};

struct TestSynth {
  std::array<InstrumentRec, 16> instruments;
  std::array<MixRec, 16> mixer;
  std::array<BusRec, 3> buses;
  const char* closingMagic = "-SNT";
};

// An order entry; bytes that are 0 are left out of the block.
struct EntryRec {
  std::uint8_t pattern = 0, transpose = 0;
  std::uint8_t controllerA = 0, aStart = 0, aEnd = 0;
  std::uint8_t controllerB = 0, bStart = 0, bEnd = 0;
};
struct TrackRec {
  std::uint8_t index = 0;
  std::vector<EntryRec> entries;
};
struct CellRec {
  std::uint8_t column = 0;
  std::uint8_t note = 0, velocity = 0, command = 0, value = 0;
};
struct PatternRec {
  std::uint8_t index = 1;
  std::uint16_t rows = 64;
  // (row, cell) pairs; the rest of the pattern stays empty.
  std::vector<std::pair<int, CellRec>> cells;
};
struct TestPatterns {
  std::uint16_t version = 259;
  std::uint8_t reserved = 0, tempo = 125, speed = 6, stepUnits = 16;
  std::vector<TrackRec> tracks;
  std::vector<PatternRec> patterns;
  const char* magic = "VURT";
};

void writeSynthSection(BlockWriter& w, const TestSynth& synth);
void writePatternSection(BlockWriter& w, const TestPatterns& patterns);
std::vector<std::uint8_t> buildBlock(const TestSynth& synth, const TestPatterns& patterns);
