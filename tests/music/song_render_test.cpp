// Whole songs rendered offline: reproducible to the bit and pinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "embedded_song.h"
#include "music/song_loader.h"
#include "music/song_renderer.h"
#include "music/synth.h"
#include "music/test_songs.h"

namespace {

std::uint64_t fnv1a(const std::vector<std::int16_t>& pcm) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::int16_t s : pcm) {
    for (int b = 0; b < 2; ++b) {
      h ^= (static_cast<std::uint16_t>(s) >> (8 * b)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Renders on a fresh thread, as the streaming thread does, so the Lfo
// random levels start from the runtime rand's first value.
std::vector<std::int16_t> render(const std::vector<std::uint8_t>& block, int ticks) {
  std::vector<std::int16_t> pcm;
  std::thread([&] {
    SongRenderer r(block.data(), block.size());
    ASSERT_TRUE(r.ok()) << r.error();
    std::vector<std::int16_t> tick(2 * static_cast<std::size_t>(r.samplesPerTick()));
    for (int t = 0; t < ticks; ++t) {
      const int frames = r.renderTick(tick.data());
      pcm.insert(pcm.end(), tick.begin(), tick.begin() + 2 * frames);
    }
  }).join();
  return pcm;
}

TEST(SongRenderTest, RichSongIsReproducibleAndPinned) {
  const std::vector<std::uint8_t> block = richTestSong();
  const int ticks = 4 * 256;
  const std::vector<std::int16_t> a = render(block, ticks);
  const std::vector<std::int16_t> b = render(block, ticks);
  ASSERT_EQ(a.size(), static_cast<std::size_t>(ticks) * 661 * 2);
  EXPECT_TRUE(a == b);
  // It makes sound, not only noise floor.
  const auto [lo, hi] = std::minmax_element(a.begin(), a.end());
  EXPECT_LT(*lo, -8000);
  EXPECT_GT(*hi, 8000);
  // Reviewed render: rms 5264, 3499, 4968, 1645 over the four order steps,
  // peaks 27269 and below, nothing clipped.
  EXPECT_EQ(fnv1a(a), 0xbea30ef926c97be5ull) << std::hex << fnv1a(a);
}

TEST(SongRenderTest, EmbeddedSongLoadsCompletelyAndPlays) {
  Synth synth;
  const SongLoad loaded = loadSong(synth, embeddedSongData(), embeddedSongSize());
  ASSERT_TRUE(loaded.song) << loaded.error;
  EXPECT_EQ(loaded.totalBytes, embeddedSongSize());
  EXPECT_EQ(loaded.song->ticksPerStep, 256);
  EXPECT_EQ(samplesPerTick(loaded.song->tempo), 661);

  const std::vector<std::uint8_t> block(embeddedSongData(), embeddedSongData() + embeddedSongSize());
  const std::vector<std::int16_t> pcm = render(block, 8 * 256);
  EXPECT_TRUE(std::any_of(pcm.begin(), pcm.end(), [](std::int16_t s) { return std::abs(s) > 4000; }));
}

}  // namespace
