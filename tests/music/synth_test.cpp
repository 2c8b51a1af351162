// The synth's mixer, buses, limits, controller routing and load report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "music/song_block_builder.h"
#include "music/song_loader.h"
#include "music/synth.h"
#include "platform/api/debug_output.h"

namespace {

constexpr int kBlock = 64;

struct Output {
  std::vector<float> left, right;
};

// Renders `blocks` blocks after a note on `instrument` of a synth loaded
// from `s` (default buses, which add nothing without sends).
Output play(const TestSynth& s, int instrument, int blocks = 3) {
  Synth synth;
  const auto block = buildBlock(s, TestPatterns{});
  EXPECT_TRUE(loadSong(synth, block.data(), block.size()).song);
  // render() takes no length, so the block size must match the buffers below. It is set after the
  // song is loaded.
  synth.resizeBlock(kBlock);
  // The event data packs two values: 255 from bit 16 up and note 60 in the low bits.
  synth.sendEvent(instrument, NoteOn, 255u << 16 | 60);
  Output out{std::vector<float>(kBlock), std::vector<float>(kBlock)};
  // Every block goes into the same two buffers, so the caller sees them as the last block left
  // them.
  for (int b = 0; b < blocks; ++b) synth.render(out.left.data(), out.right.data());
  return out;
}

// Pan 0 puts everything on the left and pan 0.5 gives each side half. Multiplying by 0.5 is exact
// in binary floating point, so the samples are compared without a tolerance. The check for a
// positive peak keeps silence from passing.
TEST(SynthTest, PanAndVolume) {
  TestSynth s;
  s.mixer[0] = {0.8f, 0.0f, {}};
  const Output hardLeft = play(s, 0);
  s.mixer[0] = {0.8f, 0.5f, {}};
  const Output centre = play(s, 0);
  EXPECT_EQ(hardLeft.right, std::vector<float>(kBlock, 0.0f));
  EXPECT_GT(*std::max_element(hardLeft.left.begin(), hardLeft.left.end()), 0.0f);
  for (int j = 0; j < kBlock; ++j) {
    EXPECT_EQ(centre.left[j], 0.5f * hardLeft.left[j]);
    EXPECT_EQ(centre.right[j], centre.left[j]);
  }
}

TEST(SynthTest, OnlyTheFirstSixInstrumentsAreHeard) {
  TestSynth s;
  // 5 and 6 lie on either side of the limit and 15 is far beyond it. Instruments past the limit
  // still take the note and become active; they are only left out of the output.
  for (int i : {5, 6, 15}) {
    Synth synth;
    const auto block = buildBlock(s, TestPatterns{});
    ASSERT_TRUE(loadSong(synth, block.data(), block.size()).song);
    synth.sendEvent(i, NoteOn, 255u << 16 | 60);
    EXPECT_TRUE(synth.instruments[i]->isActive());
    std::vector<float> l(Synth::kLoadedBlockSize), r(Synth::kLoadedBlockSize);
    synth.render(l.data(), r.data());
    synth.render(l.data(), r.data());
    const bool heard = std::any_of(l.begin(), l.end(), [](float x) { return x != 0.0f; });
    EXPECT_EQ(heard, i < 6) << i;
  }
}

TEST(SynthTest, OutputIsLimited) {
  TestSynth s;
  // Flat envelope, a pulse, an insert clipping at +-3, volume 1 centred:
  // +-1.5 on each side before the limit.
  VoiceRec& v = s.instruments[0].layers[0].voice;
  v.envelope = {0, 0, 1, 1.0f, 0.0f, 1};
  v.oscillators[0].waveform = 1;
  // The voice's own effects are cleared so that the pulse reaches the insert unchanged.
  v.effects = {};
  s.instruments[0].insert = DistRec{1000.0f, 3.0f, 0};
  const Output out = play(s, 0, 4);
  EXPECT_EQ(*std::max_element(out.left.begin(), out.left.end()), 1.0f);
  EXPECT_EQ(*std::min_element(out.left.begin(), out.left.end()), -1.0f);
}

TEST(SynthTest, SendsFeedTheBuses) {
  TestSynth s;
  // Bus 2 gets a 0-block delay that passes its send at wet 1 (no dry).
  DelayRec pass;
  pass.leftDelay = pass.leftDistance = pass.rightDelay = pass.rightDistance = 0;
  pass.leftWet = pass.rightWet = 1.0f;
  pass.leftFeedback = pass.rightFeedback = 0.0f;
  pass.dry = 0.0f;
  s.buses[2].slots[0] = pass;
  s.mixer[0] = {1.0f, 0.0f, {0.0f, 0.0f, 0.0f}};
  const Output dry = play(s, 0);
  s.mixer[0] = {1.0f, 0.0f, {0.0f, 0.0f, 0.5f}};
  const Output sent = play(s, 0);
  for (int j = 0; j < kBlock; ++j) {
    EXPECT_FLOAT_EQ(sent.left[j], dry.left[j] + 0.5f * dry.left[j]);
    EXPECT_FLOAT_EQ(sent.right[j], 0.5f * dry.left[j]);
  }
}

TEST(SynthTest, ControllerValuesMoveUpOnTheirWayToTheInstrument) {
  TestSynth s;
  s.instruments[3].layers[0].voice.modulators = {CtrlRec{0.5f, 9}};
  Synth synth;
  const auto block = buildBlock(s, TestPatterns{});
  ASSERT_TRUE(loadSong(synth, block.data(), block.size()).song);
  // Controller 9 is in the low bits and its value 200 from bit 16 up. The value arrives shifted up
  // by 8 bits: 200 << 8 = 51,200, which the factor scales to about 0.781.
  synth.sendEvent(3, ControllerChange, 200u << 16 | 9);
  // No note has been played, yet voice 7 already has the value. The cast is to a reference, so a
  // modulator of another type throws and fails the test.
  const auto& c = dynamic_cast<const ControllerModulator&>(
      *synth.instruments[3]->layers[0].voices[7]->modulators.entries[1]);
  EXPECT_EQ(c.target, static_cast<float>(200 << 8) * 0.000015259022f);
}

std::vector<std::string> gLines;
void collect(const char* line) { gLines.emplace_back(line); }

TEST(SynthTest, ReportsItsLoadOncePerBlock) {
  Synth synth;
  synth.resizeBlock(kBlock);
  std::vector<float> l(kBlock), r(kBlock);
  gLines.clear();
  // The sink is set after the resize, so only lines from the two renders are collected. It is
  // removed before the first ASSERT, which could leave the test early with the sink still set.
  platform::setDebugSink(collect);
  synth.render(l.data(), r.data());
  synth.render(l.data(), r.data());
  platform::setDebugSink(nullptr);
  ASSERT_EQ(gLines.size(), 2u);
  for (const std::string& line : gLines) {
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // prefix.
    EXPECT_EQ(line.rfind("synth: ", 0), 0u) << line;
    EXPECT_NE(line.find('.'), std::string::npos) << line;
  }
}

}  // namespace
