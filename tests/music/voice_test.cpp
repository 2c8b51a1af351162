// A voice's note handling, oscillator mixing and amplitude.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "music/voice.h"

namespace {

constexpr int kBlock = 32;

// Owns the scratch buffers that the voices of a test share; they are sized before the first voice
// is made and outlive it.
class VoiceTest : public ::testing::Test {
 protected:
  void SetUp() override { scratch.resize(kBlock); }

  // A voice whose amplitude envelope jumps to 1 and stays: attack and decay
  // 0, sustain 1, no velocity scaling, and no effects.
  std::unique_ptr<Voice> flatVoice() {
    auto v = std::make_unique<Voice>(&scratch);
    // entries[0] is the amplitude envelope of a new voice. The reference cast throws if it is
    // anything else, so the test fails instead of tuning the wrong modulator.
    auto& env = dynamic_cast<Envelope&>(*v->modulators.entries[0]);
    env.params = {0, 0, 1, 1.0f, 0.0f, true};
    v->effects.clear();
    v->resizeBlock(kBlock);
    return v;
  }

  SynthScratch scratch;
};

TEST_F(VoiceTest, NotesOutsideTheKeyRangeAreNotSeen) {
  Voice v(&scratch);
  v.keyLow = 40;
  v.keyHigh = 50;
  // Velocity sits from bit 16 up, the note in the low bits. 39 and 51 are the nearest notes
  // outside the range.
  for (std::uint32_t note : {39u, 51u}) v.event(NoteOn, 255u << 16 | note);
  EXPECT_FALSE(v.active);
  EXPECT_EQ(v.currentNote, -1);
  EXPECT_FALSE(dynamic_cast<Envelope&>(*v.modulators.entries[0]).gate);
  // The oscillator has taken no pitch either, so the event stopped at the voice.
  EXPECT_EQ(v.oscillators[0]->targetStep, 0.0f);

  v.event(NoteOn, 255u << 16 | 50);
  EXPECT_TRUE(v.active && v.gate);
  v.event(NoteOff, 49);  // another note: still held
  EXPECT_TRUE(v.gate);
  v.event(NoteOff, 50);
  EXPECT_FALSE(v.gate);
  EXPECT_TRUE(v.active);
}

TEST_F(VoiceTest, ReleasedVoiceGoesIdleWhenItsEnvelopeReachesZero) {
  auto v = flatVoice();
  std::vector<float> out(kBlock, 0.0f);
  v->event(NoteOn, 255u << 16 | 60);
  v->render(out.data());
  v->event(NoteOff, 60);  // release 1: one block down to 0
  // This block carries the fade itself, so the voice must still count as active; only the next
  // render finds the envelope at zero and retires it.
  v->render(out.data());
  EXPECT_TRUE(v->active);
  std::vector<float> silent(kBlock, 0.0f);
  v->render(silent.data());
  EXPECT_FALSE(v->active);
  EXPECT_EQ(silent, std::vector<float>(kBlock, 0.0f));
}

// The voice folds oscillator 1 into oscillator 0 by its mix mode; compare
// with the two oscillators rendered on their own.
TEST_F(VoiceTest, MixModes) {
  struct Case {
    MixMode mode;
    float amount;
  };
  constexpr MixMode kCross = MixMode::Crossfade, kRing = MixMode::Ring, kUnknown = static_cast<MixMode>(2);
  // The end points isolate the parts of the formula: crossfade at 1 is only oscillator 1, at 0
  // only oscillator 0, and ring at 0 leaves oscillator 0 as it is.
  for (const Case c : {Case{kCross, 1.0f}, Case{kCross, 0.5f}, Case{kCross, 0.0f}, Case{kRing, 1.0f},
                       Case{kRing, 0.0f}, Case{kRing, 0.5f}, Case{kUnknown, 0.5f}}) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " amount " << c.amount);
    auto v = flatVoice();
    v->appendOscillator();
    v->oscillators[0]->params.waveform = Waveform::Pulse;
    v->oscillators[1]->params.shape = 0.2f;
    v->oscillators[1]->params.ratio = 3;
    v->oscillators[1]->params.mixMode = c.mode;
    v->oscillators[1]->params.mixAmount = c.amount;
    v->event(NoteOn, 255u << 16 | 60);

    // The same two oscillators, alone.
    Voice ref(&scratch);
    ref.appendOscillator();
    ref.oscillators[0]->params = v->oscillators[0]->params;
    ref.oscillators[1]->params = v->oscillators[1]->params;
    std::vector<float> a(kBlock), b(kBlock);
    // Sent to the oscillators directly, with a bare note, so the reference gets its pitch without
    // envelope or mixing.
    for (auto& o : ref.oscillators) o->event(NoteOn, 60);

    std::vector<float> out(kBlock, 0.0f);
    v->render(out.data());
    // Runs after the voice has rendered, because both voices use the same scratch buffers.
    ref.oscillators[0]->render(kBlock, a.data());
    ref.oscillators[1]->render(kBlock, b.data());
    const float mb = c.amount, mc = 1.0f - c.amount;
    float smoothed = 0.0f;
    for (int j = 0; j < kBlock; ++j) {
      float mixed = a[j];
      if (c.mode == kCross) mixed = mb * b[j] + mc * a[j];
      if (c.mode == kRing) mixed = (mc + mb * b[j]) * a[j];
      // The amplitude closes a twentieth of the gap to the envelope's 1 per sample: 0.05, 0.0975
      // and about 0.81 at the end of the block.
      smoothed = 0.95f * smoothed + 0.05f * 1.0f;
      // The comparison is exact, so the terms above must be computed in the same order and
      // precision as in the voice.
      ASSERT_EQ(out[j], mixed * smoothed) << j;
    }
  }
}

TEST_F(VoiceTest, EffectsRunInOrderOnTheMix) {
  auto v = flatVoice();
  auto clip = std::make_unique<Distortion>();
  clip->params = {10.0f, 0.1f, DistortionMode::Clip};
  v->effects.push_back(std::move(clip));
  // Needed again, because flatVoice sized the chain before the clip was in it.
  v->resizeBlock(kBlock);
  v->oscillators[0]->params.waveform = Waveform::Pulse;
  v->event(NoteOn, 255u << 16 | 60);
  std::vector<float> out(kBlock, 0.0f);
  v->render(out.data());
  for (float x : out) EXPECT_LE(std::fabs(x), 0.1f);
  // By the last sample the amplitude is about 0.81, so a fully clipped pulse still gives 0.1 *
  // 0.81 = 0.08; without this check a silent voice would pass.
  EXPECT_GT(std::fabs(out[kBlock - 1]), 0.05f);
}

}  // namespace

// What a chain reads from outside itself decides whether it may render in
// a lane; a miss here would let a voice read another lane's buffers.
TEST_F(VoiceTest, ChainNeedsFollowWhatEachOscillatorReadsAndWrites) {
  struct Osc {
    Waveform waveform;
    bool sync;
    float fm;
  };
  struct Case {
    const char* chain;
    std::vector<Osc> oscillators;
    bool readsShared;
    int steppedNoise;
    bool readsWraps;
  };
  constexpr Waveform kSine = Waveform::Sine, kPulse = Waveform::Pulse, kNone = Waveform::None;
  constexpr Waveform kTri = Waveform::Triangle, kStep = Waveform::SteppedNoise, kCycle = Waveform::CycleNoise;
  constexpr Waveform kUnknown = static_cast<Waveform>(9);
  // The columns after the oscillators are readsShared, steppedNoise (a count) and readsWraps.
  // Stepped noise fills the signal but not the wraps, so a synced triangle behind it reads outside
  // the chain. An FM pulse reads wraps even without sync.
  const Case cases[] = {
      {"triangle", {{kTri, false, 0.0f}}, false, 0, false},
      {"triangle, FM triangle", {{kTri, false, 0.0f}, {kTri, false, 0.5f}}, false, 0, false},
      {"triangle, synced sine", {{kTri, false, 0.0f}, {kSine, true, 0.0f}}, false, 0, true},
      {"pulse, FM pulse", {{kPulse, false, 0.0f}, {kPulse, false, 0.2f}}, false, 0, true},
      {"none first", {{kNone, false, 0.0f}}, true, 0, false},
      {"unknown first", {{kUnknown, false, 0.0f}}, true, 0, false},
      {"none, FM triangle", {{kNone, false, 0.0f}, {kTri, false, 0.4f}}, true, 0, false},
      {"triangle, none", {{kTri, false, 0.0f}, {kNone, false, 0.0f}}, false, 0, false},
      {"stepped noise", {{kStep, false, 0.0f}}, false, 1, false},
      {"stepped noise twice, FM triangle",
       {{kStep, false, 0.0f}, {kStep, false, 0.0f}, {kTri, false, 0.4f}}, false, 2, false},
      {"stepped noise, synced triangle", {{kStep, false, 0.0f}, {kTri, true, 0.0f}}, true, 1, true},
      {"cycle noise, synced cycle noise", {{kCycle, false, 0.0f}, {kCycle, true, 0.0f}}, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chain);
    // A new voice for each case, so no parameter carries over from the last one.
    Voice v(&scratch);
    while (v.oscillators.size() < c.oscillators.size()) v.appendOscillator();
    for (std::size_t k = 0; k < c.oscillators.size(); ++k) {
      Oscillator::Params& p = v.oscillators[k]->params;
      p.waveform = c.oscillators[k].waveform;
      p.sync = c.oscillators[k].sync;
      p.fmAmount = c.oscillators[k].fm;
    }
    const Voice::ChainNeeds needs = v.chainNeeds();
    EXPECT_EQ(needs.readsShared, c.readsShared);
    EXPECT_EQ(needs.steppedNoise, c.steppedNoise);
    EXPECT_EQ(needs.readsWraps, c.readsWraps);
  }
  // An FM slot counts like an FM amount: a modulator may set it any block.
  Voice v(&scratch);
  v.appendOscillator();
  v.oscillators[0]->params.waveform = Waveform::None;
  // Only the slot is set and fmAmount stays as it was. The None before it writes nothing, so this
  // FM would read what another voice left.
  v.oscillators[1]->params.slots[5] = {0, 0.3f};
  EXPECT_TRUE(v.chainNeeds().readsShared);
}
