// Whole songs rendered offline: reproducible to the bit and pinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "embedded_song.h"
#include "music/pcm.h"
#include "music/song_loader.h"
#include "music/song_renderer.h"
#include "music/synth.h"
#include "music/test_songs.h"
#include "platform/api/runtime_rand.h"
#include "support/fnv1a.h"

namespace {

std::uint64_t fnv1a(const std::vector<std::int16_t>& pcm) {
  ormel_test::Fnv1a hash(ormel_test::kFnvShortBasis);
  for (std::int16_t s : pcm) hash.addSample(s);
  return hash.value();
}

// The first `ticks` ticks of a song, interleaved 16-bit stereo.
std::vector<std::int16_t> render(const std::vector<std::uint8_t>& block, int ticks) {
  std::vector<std::int16_t> pcm;
  SongRenderer r(block.data(), block.size());
  EXPECT_TRUE(r.ok()) << r.error();
  if (!r.ok()) return pcm;
  std::vector<std::int16_t> tick(2 * static_cast<std::size_t>(r.samplesPerTick()));
  for (int t = 0; t < ticks; ++t) {
    const int frames = r.renderTick(tick.data());
    pcm.insert(pcm.end(), tick.begin(), tick.begin() + 2 * frames);
  }
  return pcm;
}

// Reviewed render of the rich song's four order steps: rms 5264, 3499,
// 4968, 1645, peaks 27269 and below, nothing clipped.
constexpr std::uint64_t kRichSongHash = 0xbea30ef926c97be5ull;

// Left and right floats of each tick, one after the other, rendered with
// the voices in lanes (on the given instruction set) or each on its own.
std::vector<float> renderFloats(const std::vector<std::uint8_t>& block, int ticks, bool lanes,
                                LaneInstructions set = VoiceLanes::bestInstructions()) {
  std::vector<float> out;
  SongRenderer r(block.data(), block.size());
  EXPECT_TRUE(r.ok()) << r.error();
  if (!r.ok()) return out;
  r.synth().setLaneRendering(lanes);
  EXPECT_EQ(r.synth().laneRendering(), lanes && ORMEL_VOICE_LANES);
  r.synth().setLaneInstructions(set);
  if (VoiceLanes::supports(set)) {
    EXPECT_EQ(r.synth().laneInstructions(), set);
  }
  std::vector<float> left(static_cast<std::size_t>(r.samplesPerTick())), right(left.size());
  for (int t = 0; t < ticks; ++t) {
    r.renderTick(left.data(), right.data());
    out.insert(out.end(), left.begin(), left.end());
    out.insert(out.end(), right.begin(), right.end());
  }
  return out;
}

std::vector<std::int16_t> toPcm(const std::vector<float>& floats) {
  std::vector<std::int16_t> pcm(floats.size());
  for (std::size_t i = 0; i < floats.size(); ++i) pcm[i] = ::toPcm(floats[i]);
  return pcm;
}

// The lanes do every voice's float operations in the scalar path's order,
// so the two renders agree in every bit, not only within a tolerance. The
// songs between them use every waveform, mix mode, filter mode,
// effect chain and bus effect, chains that read what another voice left
// behind, and more voices at once than one lane group holds.
TEST(SongRenderTest, LanesAndScalarPathGiveTheSameBits) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> block;
    int ticks;
  };
  const Case cases[] = {
      {"rich", richTestSong(), 4 * 256},
      {"chains", chainTestSong(), 3 * 256},
      {"lanes", laneTestSong(), 2 * 256},
      {"embedded", {embeddedSongData(), embeddedSongData() + embeddedSongSize()}, 33 * 256},
  };
  struct Set {
    const char* name;
    LaneInstructions set;
  };
  const Set sets[] = {
      {"sse2", LaneInstructions::Sse2}, {"sse4.1", LaneInstructions::Sse41}, {"avx2", LaneInstructions::Avx2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> scalar = renderFloats(c.block, c.ticks, false);
    for (const Set& s : sets) {
      if (ORMEL_VOICE_LANES && !VoiceLanes::supports(s.set)) {
        std::printf("this CPU lacks %s: its lanes are not compared\n", s.name);
        continue;
      }
      SCOPED_TRACE(s.name);
      const std::vector<float> lanes = renderFloats(c.block, c.ticks, true, s.set);
      ASSERT_EQ(lanes.size(), scalar.size());
      std::size_t differing = 0;
      for (std::size_t i = 0; i < lanes.size(); ++i) differing += std::memcmp(&lanes[i], &scalar[i], sizeof(float)) != 0;
      EXPECT_EQ(differing, 0u);
    }
  }
}

// Reviewed render of the chain song: rms 3748, 4420, 3552 over its three
// order steps, peaks 27318 and below; both paths give it.
TEST(SongRenderTest, ChainSongIsPinned) {
  for (bool lanes : {true, false}) {
    SCOPED_TRACE(lanes ? "lanes" : "scalar");
    const std::vector<std::int16_t> pcm = toPcm(renderFloats(chainTestSong(), 3 * 256, lanes));
    const auto [lo, hi] = std::minmax_element(pcm.begin(), pcm.end());
    EXPECT_LT(*lo, -4000);
    EXPECT_GT(*hi, 4000);
    EXPECT_EQ(fnv1a(pcm), 0x474469e5d33aa414ull) << std::hex << fnv1a(pcm);
  }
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
  EXPECT_EQ(fnv1a(a), kRichSongHash) << std::hex << fnv1a(a);
}

// Each synth draws its random Lfo levels from a sequence of its own: two
// renders side by side on one thread, with that thread's runtime rand
// drawn from between their ticks, and one on another thread all give the
// pinned render (the rich song's random Lfos play from its first step).
TEST(SongRenderTest, RendersTheSameBitsOnAnyThreadSideBySide) {
  const std::vector<std::uint8_t> block = richTestSong();
  const int ticks = 4 * 256;
  std::vector<std::int16_t> elsewhere;
  std::thread([&] { elsewhere = render(block, ticks); }).join();

  SongRenderer first(block.data(), block.size()), second(block.data(), block.size());
  ASSERT_TRUE(first.ok() && second.ok());
  std::vector<std::int16_t> a, b, tick(2 * static_cast<std::size_t>(first.samplesPerTick()));
  for (int t = 0; t < ticks; ++t) {
    for (auto [renderer, pcm] : {std::pair{&first, &a}, std::pair{&second, &b}}) {
      platform::runtimeRand();
      const int frames = renderer->renderTick(tick.data());
      pcm->insert(pcm->end(), tick.begin(), tick.begin() + 2 * frames);
    }
  }
  EXPECT_EQ(fnv1a(a), kRichSongHash) << std::hex << fnv1a(a);
  EXPECT_TRUE(b == a);
  EXPECT_TRUE(elsewhere == a);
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
