// fuzz_render.h: how far the fuzz targets play a song that loaded.
//
//     playForFuzzing(synth, song, [](const float* left, const float* right, int samples) { ... });
//
// From the start to one order step past the song's end (the longest
// track's last entry), where every track has ended and the next order step
// has begun, as long as that stays within the budget: kTickBudget ticks,
// past the first order step of the usual 256 ticks, and no more than
// kSampleBudget samples, so that the long ticks of a slow tempo keep one
// input to tens of milliseconds under the sanitizers. A short song (order
// steps of 16 ticks, a few steps) is played to its end and beyond.
#pragma once

#include <algorithm>
#include <cstdint>

#include "music/sequencer.h"
#include "music/song.h"
#include "music/synth.h"

namespace fuzz_render {

constexpr std::uint32_t kTickBudget = 320;
constexpr std::uint64_t kSampleBudget = 1u << 18;
// The longest block of any tempo: 2646000 / (1 * 32) samples.
constexpr int kMaxBlock = 82688;

// The ticks to play: to a step past the end, within both budgets, and at
// least a few whatever the tempo.
inline std::uint32_t ticksToPlay(const Song& song, int samplesPerTick) {
  constexpr std::uint32_t kFewestTicks = 3;
  std::uint32_t steps = 0;
  for (const Track& track : song.tracks) steps = std::max<std::uint32_t>(steps, track.length);
  const std::uint32_t toTheEnd = (steps + 1) * song.ticksPerStep;
  const auto bySamples = static_cast<std::uint32_t>(kSampleBudget / static_cast<std::uint64_t>(samplesPerTick));
  return std::max(kFewestTicks, std::min({toTheEnd, kTickBudget, bySamples}));
}

template <typename OnBlock>
void playForFuzzing(Synth& synth, const Song& song, OnBlock onBlock) {
  static float left[kMaxBlock], right[kMaxBlock];
  Sequencer sequencer(synth);
  sequencer.setTempo(song.tempo);
  sequencer.reset(&song, 0);
  const std::uint32_t ticks = ticksToPlay(song, sequencer.samplesPerTick());
  for (std::uint32_t t = 0; t < ticks; ++t) {
    sequencer.tick();
    synth.render(left, right);
    onBlock(left, right, sequencer.samplesPerTick());
  }
}

}  // namespace fuzz_render
