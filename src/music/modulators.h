// modulators.h: the control sources of a voice.
//
// A modulator produces one control level per block (one sequencer tick):
// `value` at the start of the block and `next` at its end. Consumers ramp
// linearly from one to the other across the block, so control signals cost
// one evaluation per block instead of one per sample.
//
//     Envelope env;                       // attack/decay/sustain/release
//     env.event(NoteOn, 255u << 16 | 60);
//     env.tick();                         // env.value, env.next
//
// Each class keeps the values stored in the song (`params`) apart from its
// running state, so a voice can be copied parameter by parameter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "music/synth_modes.h"
#include "music/synth_random.h"
#include "music/synth_unit.h"
#include "music/unit_records.h"

class Modulator : public SynthUnit {
 public:
  using SynthUnit::SynthUnit;
  // Advances one block; afterwards `value` and `next` hold the levels at
  // the start and at the end of the block to be rendered.
  virtual void tick() = 0;
  // A fresh modulator of the same type with the same stored parameters.
  virtual std::unique_ptr<Modulator> cloneParameters() const = 0;
  // The synth's random sequence, for modulators that draw from it.
  virtual void setRandom(SynthRandom*) {}

  float value = 0.0f;
  float next = 0.0f;
};

// The control sources of one voice. A modulation source number in a record
// is an index into this table; a number beyond its end switches the slot off.
struct ModulatorTable {
  std::vector<std::unique_ptr<Modulator>> entries;

  const Modulator* find(std::uint8_t source) const {
    return source < entries.size() ? entries[source].get() : nullptr;
  }
};

// Envelope: attack, decay, sustain and release counted in blocks, since a
// modulator is evaluated once per block and its level ramped across it.
// Each stage is a straight line in the level; a retrigger starts the
// attack from the level the last note had reached (start), so a held
// sound swells again without a click.
//
//   gate set:   t < A        raw = t/A + (1 - t/A)*start   (from the level a
//                                                          retrigger left)
//               t < A+D      raw = 1 - (1-S)*(t-A)/D
//               hold         raw = S
//               t < A+D+R    raw = (1 - (t-A-D)/R)*S        (no hold: release
//               else         raw = 0                        while held)
//   gate clear: t < r0+R     raw = L - L*(t-r0)/R           (L, r0: level and
//               else         raw = 0                        count at note-off)
//
// A zero stage length skips that stage. The output scales with velocity:
// amount v = 0 leaves raw, v > 0 gives (vel*v + 1 - v)*raw (v = 1 is pure
// velocity, v = 0.5 half of it), v < 0 gives (vel*v + v + 2)*raw.
class Envelope : public Modulator {
 public:
  using Params = EnvelopeRecord;

  Envelope() : Modulator(UnitEnvelope) {}
  void load(SynthStream& in) override;
  void event(int type, std::uint32_t value) override;
  void tick() override;
  std::unique_ptr<Modulator> cloneParameters() const override;

  Params params;
  float velocity = 0.0f;
  std::int32_t counter = 0;
  std::int32_t releaseCounter = 0;
  bool gate = false;
  float releaseLevel = 0.0f;
  float raw = 0.0f;
  float startLevel = 0.0f;
  float lastRaw = 0.0f;

 private:
  float rawAt(std::int32_t t) const;
  float scaled(float level) const;
};

// Lfo: a low-frequency oscillator counted in blocks, position k of period N.
//
//   0 sine      sin(k*6.29184/N)     (this constant, slightly above 2*pi)
//   1 saw       2k/N - 1
//   2 square    +1 when k > N/2 (integer halving), else -1
//   3 triangle  4k/N - 1 below h = N/2, then 1 - 4(k-h)/N
//   4 steps     a random level r*2/32767 - 1 drawn at k = 0 and held
//   5 ramps     at k = 0 the current random level becomes the previous and a
//               new one is drawn; the output glides from one to the other
//
// `next` is the same formula at k + 1. Both get the offset added and, for
// `fadeIn` blocks after a note-on, are scaled by fadeCounter/fadeIn. The
// random levels r come from the synth's own sequence (synth_random.h),
// given with setRandom before a random waveform ticks.
class Lfo : public Modulator {
 public:
  using Params = LfoRecord;

  Lfo() : Modulator(UnitLfo) {}
  void load(SynthStream& in) override;
  void event(int type, std::uint32_t value) override;
  void tick() override;
  std::unique_ptr<Modulator> cloneParameters() const override;
  void setRandom(SynthRandom* random) override { random_ = random; }

  Params params;
  std::int32_t position = 0;
  std::int32_t fadeCounter = 0;
  float randomPrevious = 0.0f;
  float randomCurrent = 0.0f;

 private:
  float randomLevel();

  SynthRandom* random_ = nullptr;
};

// ControllerModulator: follows one sequencer controller through a one-pole
// smoother, next = (1 - s)*next + s*target, so stepped controller values
// (sent once per row) become smooth sweeps. The target is the controller
// value scaled to 0..1 by value*256/65535.
class ControllerModulator : public Modulator {
 public:
  using Params = ControllerRecord;

  ControllerModulator() : Modulator(UnitControllerModulator) {}
  void load(SynthStream& in) override;
  void event(int type, std::uint32_t value) override;
  void tick() override;
  std::unique_ptr<Modulator> cloneParameters() const override;

  Params params;
  float target = 0.0f;
};

// The modulator for a type code of the block (1, 2 or 3), or none.
std::unique_ptr<Modulator> createModulator(int type);
