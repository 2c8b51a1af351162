// synth_cost.h: the memory a song's voices take, and the budget they must
// keep within.
//
//     std::uint64_t bytes = 0;
//     for (each layer) bytes += synth_cost::layerBytes(polyphony, modulators, oscillators, effects);
//     if (bytes > synth_cost::kBudgetBytes) refuse(synth_cost::overBudget());
//
// Every voice of a layer is a full copy of the layer's patch, so a song of
// 16 instruments x 255 layers x 255 voices x 32 oscillators would take
// gigabytes before it sounds. The compiler refuses a source, and the
// loader a block, whose voices would take more than kBudgetBytes (the
// loader before it makes them). The figures per part are upper bounds of
// what the synth's objects take with their heap blocks (a test measures
// the real use against them); both sides use this one estimate, so a song
// that compiles always loads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace synth_cost {

inline constexpr std::uint64_t kMiB = 1u << 20;
inline constexpr std::uint64_t kBudgetBytes = 512 * kMiB;

inline constexpr std::uint64_t kVoiceBytes = 256;
inline constexpr std::uint64_t kModulatorBytes = 128;
inline constexpr std::uint64_t kOscillatorBytes = 192;
inline constexpr std::uint64_t kEffectBytes = 128;
// A layer's own table (the voices' stamps) and its voice list.
inline constexpr std::uint64_t kLayerBytes = 1152;

// One voice. A voice holds at least what a default one does (an envelope,
// an oscillator and a filter), so none costs less than that.
constexpr std::uint64_t voiceBytes(std::size_t modulators, std::size_t oscillators, std::size_t effects) {
  return kVoiceBytes + std::max<std::size_t>(modulators, 1) * kModulatorBytes +
         std::max<std::size_t>(oscillators, 1) * kOscillatorBytes + std::max<std::size_t>(effects, 1) * kEffectBytes;
}

inline constexpr std::uint64_t kDefaultVoiceBytes = voiceBytes(1, 1, 1);

// A layer of `polyphony` voices of one shape.
constexpr std::uint64_t layerBytes(int polyphony, std::size_t modulators, std::size_t oscillators,
                                   std::size_t effects) {
  return kLayerBytes + static_cast<std::uint64_t>(polyphony) * voiceBytes(modulators, oscillators, effects);
}

inline constexpr std::uint64_t toMiB(std::uint64_t bytes) { return (bytes + kMiB - 1) / kMiB; }

// The loader's reason for a block past the budget (it stops charging at
// the first part past it, so it names the budget, not the whole).
inline std::string overBudget() {
  return "the song's voices would take more than the " + std::to_string(toMiB(kBudgetBytes)) +
         " MiB a song may use";
}

}  // namespace synth_cost
