/*
 * Runs the loaded effects in slot order as a chain whose result is added to the output. Effects
 * come out of load without sample buffers, so resizeBlock must follow load and precede process.
 */
#include "music/effect_bus.h"

#include <algorithm>

#include "music/synth_stream.h"

void EffectBus::load(SynthStream& in) {
  const std::uint32_t mask = in.readUInt(1);
  for (int s = 0; s < kSlots && in.ok(); ++s) {
    // A clear bit has no type byte in the stream: mask 5 reads effects for slots 0 and 2 only.
    if (!(mask & (1u << s))) continue;
    std::unique_ptr<BusEffect> effect = createBusEffect(static_cast<int>(in.readUInt(1)));
    if (!effect) {
      in.fail("an effect bus names an unknown effect type");
      return;
    }
    effect->load(in);
    // Delay derives its ring indices from the parameters just read.
    effect->update();
    slots[s] = std::move(effect);
  }
}

void EffectBus::process(const float* inL, const float* inR, float* outL, float* outR) {
  // Effects add to their output, so the last block must be cleared first.
  std::fill(a_.begin(), a_.end(), 0.0f);
  std::fill(b_.begin(), b_.end(), 0.0f);
  BusEffect* present[kSlots];
  int count = 0;
  for (auto& slot : slots) {
    if (slot) present[count++] = slot.get();
  }
  float* a = a_.data();
  float* b = b_.data();
  switch (count) {
    case 1:
      present[0]->process(inL, inR, outL, outR);
      break;
    case 2:
      present[0]->process(inL, inR, a, b);
      present[1]->process(a, b, outL, outR);
      break;
    case 3:
      present[0]->process(inL, inR, a, b);
      // Works in place, so the third effect receives the first one's output plus the second's.
      present[1]->process(a, b, a, b);
      present[2]->process(a, b, outL, outR);
      break;
    default:
      break;
  }
}

void EffectBus::resizeBlock(int n) {
  blockSize = n;
  for (auto& slot : slots) {
    if (slot) slot->resizeBlock(n);
  }
  a_.assign(static_cast<std::size_t>(n), 0.0f);
  b_.assign(static_cast<std::size_t>(n), 0.0f);
}
