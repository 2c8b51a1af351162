// synth_unit.h: the base of every synthesizer object.
//
// The song block describes a tree of units: the synth holds instruments,
// an instrument holds voices, a voice holds modulators, oscillators and
// voice effects, and the three effect buses hold bus effects. Leaf units
// are created from the type code that stands before their record in the
// block; containers read those codes and create their children. Every
// unit then reads its own record with `load` and reacts to sequencer
// events with `event`. The records a unit keeps as they stand, their
// defaults and their type codes are described in unit_records.h.
//
// Events carry a 32-bit value:
//     NoteOn / NoteOff   bits 0..15 note, bits 16..23 velocity 0..255
//     ControllerChange   bits 0..15 controller, bits 24..31 value 0..255
#pragma once

#include <cstdint>

#include "music/unit_records.h"

class SynthStream;

enum EventType : int {
  NoteOn = 0,
  NoteOff = 1,
  ControllerChange = 2,
};

class SynthUnit {
 public:
  explicit SynthUnit(int type) : unitType(type) {}
  virtual ~SynthUnit() = default;
  SynthUnit(const SynthUnit&) = delete;
  SynthUnit& operator=(const SynthUnit&) = delete;

  // Reads the unit's record (and, for containers, its children's).
  virtual void load(SynthStream&) {}
  virtual void event(int /*type*/, std::uint32_t /*value*/) {}

  const int unitType;
};

inline std::uint32_t noteOf(std::uint32_t value) { return value & 0xFFFF; }
