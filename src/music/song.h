// song.h: the pattern data the sequencer plays.
//
// Laid out like a tracker module: every channel has an order list (its
// track) whose entries, one per order step of `ticksPerStep` ticks, may
// start a pattern with a transpose and set two controller slides; a pattern
// holds rows of 16 note columns. Channel i drives instrument i.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// One order step of one channel.
struct OrderEntry {
  std::uint8_t pattern = 0;  // 0 keeps the current pattern
  std::uint8_t transpose = 0;  // signed semitones
  std::uint8_t controllerA = 0, aStart = 0, aEnd = 0;
  std::uint8_t controllerB = 0, bStart = 0, bEnd = 0;
  std::uint8_t reserved = 0;
};
// The block stores entries byte by byte in this order.
static_assert(sizeof(OrderEntry) == 9);

// note: 0 nothing, 255 note-off, else a note number.
// command: 0 nothing, 255 set speed to value, else a controller whose
// offset becomes value.
struct PatternCell {
  std::uint8_t note = 0;
  std::uint8_t velocity = 0;
  std::uint8_t command = 0;
  std::uint8_t value = 0;
};

struct Track {
  // Entries in use; with the old layout `entries` may hold more.
  std::uint16_t length = 64;
  std::vector<OrderEntry> entries = std::vector<OrderEntry>(64);
};

struct Pattern {
  static constexpr int kColumns = 16;
  using Row = std::array<PatternCell, kColumns>;
  std::uint16_t rows = 64;
  std::vector<Row> cells = std::vector<Row>(64);
};

struct Song {
  static constexpr int kTracks = 16;
  static constexpr int kPatterns = 255;

  std::uint8_t channelCount = kTracks;
  std::uint8_t patternSlots = kPatterns;
  std::uint8_t reserved = 0;
  std::uint8_t tempo = 125;
  std::uint8_t speed = 6;
  std::uint8_t stepUnits = 16;
  std::uint16_t ticksPerStep = 256;
  std::array<Track, kTracks> tracks;
  std::array<Pattern, kPatterns> patterns;
};
