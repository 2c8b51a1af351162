// Voice allocation across layers, and the insert distortion.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "music/instrument.h"

namespace {

// Sends note events to an Instrument and checks which voice of each layer takes the note. Layers
// share one counter, roundRobin, but keep their own stamps: an idle voice is taken first,
// otherwise the voice whose stamp equals the counter, and the taken voice gets the stepped counter
// as its new stamp. SetUp sizes the scratch buffers before an instrument borrows them.
class InstrumentTest : public ::testing::Test {
 protected:
  void SetUp() override { scratch.resize(16); }
  SynthScratch scratch;
};

int voiceWithNote(const Instrument::Layer& layer, int note) {
  for (std::size_t v = 0; v < layer.voices.size(); ++v) {
    if (layer.voices[v]->currentNote == note) return static_cast<int>(v);
  }
  return -1;
}

TEST_F(InstrumentTest, RoundRobinStealsTheOldestVoice) {
  Instrument inst(&scratch);
  inst.removeLayer();
  inst.addLayer(4);
  for (std::uint32_t note = 1; note <= 4; ++note) inst.event(NoteOn, 255u << 16 | note);
  for (int v = 0; v < 4; ++v) EXPECT_EQ(inst.layers[0].voices[v]->currentNote, v + 1);
  EXPECT_EQ(inst.roundRobin, 0);
  EXPECT_EQ(std::vector<int>(inst.layers[0].stamps, inst.layers[0].stamps + 4), (std::vector<int>{1, 2, 3, 0}));

  struct Step {
    int note, voice;
  };
  // Note 5 finds stamp 0 on voice 3 and leaves 1 there. Counter 1 then matches voices 0 and 3, and
  // the lower index wins. Voice 0 gets stamp 2, ties with voice 1 and is taken again by note 7.
  for (const Step s : {Step{5, 3}, Step{6, 0}, Step{7, 0}}) {
    inst.event(NoteOn, 255u << 16 | static_cast<std::uint32_t>(s.note));
    EXPECT_EQ(voiceWithNote(inst.layers[0], s.note), s.voice) << s.note;
  }
}

TEST_F(InstrumentTest, IdleVoicesComeFirst) {
  Instrument inst(&scratch);
  inst.event(NoteOn, 255u << 16 | 1);
  inst.event(NoteOn, 255u << 16 | 2);
  // Voice 0 has stamp 1 while the counter is 2, so a stamp match would pick voice 1 instead.
  inst.layers[0].voices[0]->active = false;
  inst.event(NoteOn, 255u << 16 | 3);
  EXPECT_EQ(inst.layers[0].voices[0]->currentNote, 3);
}

TEST_F(InstrumentTest, SmallLayerWithoutAMatchingStampPlaysNothing) {
  Instrument inst(&scratch);
  inst.addLayer(2);
  // The notes go straight to the voices, which leaves counter and stamps alone. Both voices must
  // be busy, since an idle one needs no matching stamp.
  for (auto& v : inst.layers[1].voices) {
    v->event(NoteOn, 255u << 16 | 10);
  }
  inst.layers[1].stamps[0] = 0;
  inst.layers[1].stamps[1] = 1;
  inst.roundRobin = 5;
  inst.event(NoteOn, 255u << 16 | 40);
  EXPECT_EQ(voiceWithNote(inst.layers[0], 40), 0);
  EXPECT_EQ(voiceWithNote(inst.layers[1], 40), -1);
  EXPECT_EQ(inst.roundRobin, 6);  // only the large layer stepped it
}

TEST_F(InstrumentTest, VoiceOutsideItsKeyRangeStillCountsAsChosen) {
  Instrument inst(&scratch);
  for (auto& v : inst.layers[0].voices) v->keyHigh = 10;
  inst.event(NoteOn, 255u << 16 | 20);
  EXPECT_FALSE(inst.isActive());
  EXPECT_EQ(inst.roundRobin, 1);
  EXPECT_EQ(inst.layers[0].stamps[0], 1);
}

TEST_F(InstrumentTest, InsertDistortionShapesTheSum) {
  Instrument inst(&scratch);
  inst.resizeBlock(16);
  inst.insertEnabled = true;
  // Gain 100 drives the sum far over the level 0.01, where Clip has to hold it.
  inst.insert.params = {100.0f, 0.01f, DistortionMode::Clip};
  inst.event(NoteOn, 255u << 16 | 60);
  std::vector<float> out(16, 0.0f);
  inst.render(out.data());
  for (float x : out) EXPECT_LE(std::fabs(x), 0.01f);
  EXPECT_TRUE(inst.isActive());
}

}  // namespace
