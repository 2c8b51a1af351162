// effect_bus.h: a chain of up to three stereo effects fed by a send.
//
//     EffectBus bus;
//     bus.slots[0] = std::make_unique<Delay>();
//     bus.resizeBlock(661);
//     bus.process(send, send, left, right);   // adds into left, right
//
// Routing by the slots present: one slot runs from the inputs into the
// outputs; two run inputs -> (A, B) -> outputs; three run inputs -> (A, B),
// then (A, B) -> (A, B) in place, then (A, B) -> outputs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "music/bus_effects.h"
#include "music/synth_unit.h"

class EffectBus : public SynthUnit {
 public:
  static constexpr int kSlots = 3;

  EffectBus() : SynthUnit(UnitContainer) {}

  // Record: a slot mask, then for each set bit 0, 1, 2 a typed effect.
  void load(SynthStream& in) override;
  void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight);
  void resizeBlock(int n);

  std::array<std::unique_ptr<BusEffect>, kSlots> slots;
  std::int32_t blockSize = 1;

 private:
  std::vector<float> a_, b_;
};
