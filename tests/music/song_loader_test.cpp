// Loading the song block: the synth section into a Synth, the pattern
// section into a Song, and the rules that say which bytes go where.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/bus_effects.h"
#include "music/music_messages.h"
#include "music/song_block_builder.h"
#include "music/song_loader.h"
#include "music/synth.h"

namespace {

// Builds song blocks from record structs, runs them through loadSong and compares the Synth and
// Song that come out with the records that went in. A load writes into the synth it is given, so
// the tests that loop over cases or sizes make a fresh Synth for each pass, while the others use
// the fixture's. A refused block shows as a result without a song and with an error text. Messages
// are a separate channel: they reach a free function that cannot see the fixture, so they collect
// in this global, which SetUp empties before each test.
std::vector<std::string> gMessages;
void recordMessage(const char* text, const char* caption) {
  gMessages.push_back(std::string(caption) + "|" + text);
}

class SongLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMessages.clear();
    setMusicMessageSink(recordMessage);
  }
  // The sink is global state as well, so it is taken out again before other tests run.
  void TearDown() override { setMusicMessageSink(nullptr); }

  // The block is often a temporary that is gone once the statement ends, so nothing a test reads
  // from the result later may point into it.
  SongLoad load(const std::vector<std::uint8_t>& block) { return loadSong(synth, block.data(), block.size()); }

  Synth synth;
};

// Most values here differ from the record defaults, so a field that is skipped or read from the
// wrong place shows up as a mismatch instead of passing by luck.
TEST_F(SongLoaderTest, LoadsEveryRecordIntoItsUnit) {
  TestSynth s;
  InstrumentRec& inst = s.instruments[2];
  VoiceRec voice;
  voice.keyLow = 10, voice.keyHigh = 90;
  voice.envelope = {3, 4, 5, 0.25f, 0.5f, 0};
  voice.modulators = {LfoRec{2, 0, 0.5f, 0, 1, 0.0f, 24}, CtrlRec{0.2f, 7}};
  OscRec second;
  second.waveform = 1, second.transpose = -12, second.mixMode = 1, second.fmAmount = 0.3f;
  second.slots[4] = {2, 0.75f};
  voice.oscillators = {OscRec{}, second};
  // The distortion stands before the filter to show that effects keep the order of the block. The
  // filter's empty braces replace its default slots with zeroed ones.
  voice.effects = {DistRec{2.0f, 0.5f, 1}, FilterRec{2, 0.3f, 0.5f, 1.0f, {}}};
  inst.layers = {{3, voice}, {2, VoiceRec{}}};
  inst.insert = DistRec{4.0f, 0.25f, 2};
  s.mixer[2] = {0.7f, 0.2f, {0.1f, 0.0f, 0.3f}};
  s.buses[1].slots[2] = ChorusRec{0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.1f, 0};

  BlockWriter synthOnly;
  // The synth section is written once more on its own to learn its length, which is the number of
  // bytes the loader must report for that part of the whole block.
  writeSynthSection(synthOnly, s);
  const SongLoad loaded = load(buildBlock(s, TestPatterns{}));
  ASSERT_TRUE(loaded.song) << loaded.error;
  EXPECT_EQ(loaded.synthBytes, synthOnly.bytes.size());
  EXPECT_TRUE(gMessages.empty());

  const Instrument& i2 = *synth.instruments[2];
  ASSERT_EQ(i2.layerCount(), 2);
  ASSERT_EQ(i2.layers[0].voices.size(), 3u);
  ASSERT_EQ(i2.layers[1].voices.size(), 2u);
  EXPECT_TRUE(i2.insertEnabled);
  EXPECT_EQ(i2.insert.params.gain, 4.0f);
  EXPECT_EQ(i2.insert.params.mode, DistortionMode::Sine);

  // Every voice of the layer carries voice 0's parameters.
  for (const auto& v : i2.layers[0].voices) {
    EXPECT_EQ(v->keyLow, 10);
    EXPECT_EQ(v->keyHigh, 90);
    ASSERT_EQ(v->modulators.entries.size(), 3u);
    // A cast to a reference throws when the unit has another type, so a wrong unit fails the test
    // before its parameters are read.
    const auto& env = dynamic_cast<const Envelope&>(*v->modulators.entries[0]);
    EXPECT_EQ(env.params.attack, 3);
    EXPECT_EQ(env.params.sustain, 0.25f);
    EXPECT_FALSE(env.params.hold);
    const auto& lfo = dynamic_cast<const Lfo&>(*v->modulators.entries[1]);
    EXPECT_EQ(lfo.params.waveform, LfoWave::Square);
    EXPECT_EQ(lfo.params.period, 24);
    EXPECT_EQ(lfo.params.fadeIn, 0);
    EXPECT_EQ(dynamic_cast<const ControllerModulator&>(*v->modulators.entries[2]).params.controller, 7);
    ASSERT_EQ(v->oscillators.size(), 2u);
    // The link must lead to the first oscillator of the same voice. A copy that kept voice 0's
    // pointer would take its FM and sync from another voice.
    EXPECT_EQ(v->oscillators[1]->previous, v->oscillators[0].get());
    EXPECT_EQ(v->oscillators[1]->params.transpose, -12);
    EXPECT_EQ(v->oscillators[1]->params.slots[4].amount, 0.75f);
    ASSERT_EQ(v->effects.size(), 2u);
    EXPECT_EQ(v->effects[0]->unitType, UnitDistortion);
    EXPECT_EQ(dynamic_cast<const Filter&>(*v->effects[1]).params.mode, FilterMode::BandPass);
    EXPECT_EQ(v->blockSize, Synth::kLoadedBlockSize);
  }
  EXPECT_EQ(synth.mixer[2], (MixerRecord{0.7f, 0.2f, {0.1f, 0.0f, 0.3f}}));
  EXPECT_EQ(synth.blockSize(), Synth::kLoadedBlockSize);

  // Buses keep the slots the mask leaves out.
  EXPECT_EQ(synth.buses[0].slots[1]->unitType, UnitDelay);
  // The record for bus 1 fills only slot 2, so this chorus is the one the synth already had in
  // slot 0 before the load.
  EXPECT_EQ(synth.buses[1].slots[0]->unitType, UnitChorus);
  const auto& chorus = dynamic_cast<const Chorus&>(*synth.buses[1].slots[2]);
  EXPECT_EQ(chorus.params.feedback, 0.8f);
  EXPECT_FALSE(chorus.params.interpolate);
}

TEST_F(SongLoaderTest, CopiedVoicesAreIndependentOfVoiceZero) {
  TestSynth s;
  s.instruments[0].layers[0].polyphony = 4;
  s.instruments[0].layers[0].voice.oscillators[0].shape = 0.3f;
  ASSERT_TRUE(load(buildBlock(s, TestPatterns{})).song);
  auto& voices = synth.instruments[0]->layers[0].voices;
  voices[0]->oscillators[0]->params.shape = 0.9f;
  // The note goes to voice 0 directly, past the instrument's voice choice. If the copies shared an
  // oscillator, voice 1 would now show a target step other than 0 and the shape 0.9 instead of
  // 0.3.
  voices[0]->event(NoteOn, 255u << 16 | 40);
  EXPECT_EQ(voices[1]->oscillators[0]->params.shape, 0.3f);
  EXPECT_FALSE(voices[1]->active);
  EXPECT_EQ(voices[1]->oscillators[0]->targetStep, 0.0f);
}

// The amplitude envelope is always there: a modulator count of 0 and any
// type byte in front of it still read one 12-byte envelope record.
TEST_F(SongLoaderTest, FirstModulatorIsAlwaysAnEnvelope) {
  struct Case {
    std::uint8_t count;
    std::uint8_t typeByte;
  };
  // Counts 0 and 1 must both give one entry. Decay 42 shows that the record was read as an
  // envelope. Ratio 7 comes from the oscillator record behind it, so it would be wrong if the type
  // byte changed how many bytes are consumed.
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{0, 2}, Case{1, 3}, Case{1, 200}}) {
    SCOPED_TRACE(testing::Message() << "count " << int(c.count) << " type " << int(c.typeByte));
    TestSynth s;
    VoiceRec& v = s.instruments[0].layers[0].voice;
    v.modulatorCount = c.count;
    v.firstModulatorType = c.typeByte;
    v.envelope.decay = 42;
    v.oscillators[0].ratio = 7;
    Synth fresh;
    const auto block = buildBlock(s, TestPatterns{});
    const SongLoad loaded = loadSong(fresh, block.data(), block.size());
    ASSERT_TRUE(loaded.song) << loaded.error;
    const Voice& voice = *fresh.instruments[0]->layers[0].voices[0];
    ASSERT_EQ(voice.modulators.entries.size(), 1u);
    EXPECT_EQ(dynamic_cast<const Envelope&>(*voice.modulators.entries[0]).params.decay, 42);
    EXPECT_EQ(voice.oscillators[0]->params.ratio, 7);
  }
}

TEST_F(SongLoaderTest, FlagBytes) {
  // The chorus takes only 1 as true; every other flag takes any non-zero.
  struct Case {
    std::uint8_t byte;
    bool chorusInterpolates;
    bool otherFlags;
  };
  // The same byte goes into four flags of one block. Bytes 0 and 1 give the same answer under both
  // rules; 2 and 255 tell them apart, being non-zero but not equal to 1.
  for (const Case c : {Case{0, false, false}, Case{1, true, true}, Case{2, false, true}, Case{255, false, true}}) {
    SCOPED_TRACE(int(c.byte));
    TestSynth s;
    VoiceRec& v = s.instruments[0].layers[0].voice;
    v.envelope.hold = c.byte;
    v.oscillators[0].sync = c.byte;
    LfoRec lfo;
    lfo.retrigger = c.byte;
    v.modulators = {lfo};
    ChorusRec chorus;
    chorus.interpolate = c.byte;
    s.buses[0].slots[0] = chorus;
    Synth fresh;
    const auto block = buildBlock(s, TestPatterns{});
    ASSERT_TRUE(loadSong(fresh, block.data(), block.size()).song);
    const Voice& voice = *fresh.instruments[0]->layers[0].voices[0];
    EXPECT_EQ(dynamic_cast<const Envelope&>(*voice.modulators.entries[0]).params.hold, c.otherFlags);
    EXPECT_EQ(dynamic_cast<const Lfo&>(*voice.modulators.entries[1]).params.retrigger, c.otherFlags);
    EXPECT_EQ(voice.oscillators[0]->params.sync, c.otherFlags);
    EXPECT_EQ(dynamic_cast<const Chorus&>(*fresh.buses[0].slots[0]).params.interpolate, c.chorusInterpolates);
  }
}

TEST_F(SongLoaderTest, LayersAreAddedAndRemoved) {
  TestSynth s;
  s.instruments[0].layers = {};
  // The three layers get 1, 2 and 3 voices, so the size of the last one also proves that the
  // layers kept their order.
  s.instruments[1].layers = {{1, {}}, {2, {}}, {3, {}}};
  ASSERT_TRUE(load(buildBlock(s, TestPatterns{})).song);
  EXPECT_EQ(synth.instruments[0]->layerCount(), 0);
  ASSERT_EQ(synth.instruments[1]->layerCount(), 3);
  EXPECT_EQ(synth.instruments[1]->layers[2].voices.size(), 3u);
  // An instrument without layers accepts notes and stays silent.
  synth.sendEvent(0, NoteOn, 255u << 16 | 60);
  EXPECT_FALSE(synth.instruments[0]->isActive());
}

TEST_F(SongLoaderTest, WrongClosingMagicIsReportedAndLoadingGoesOn) {
  TestSynth s;
  s.closingMagic = "-SNX";
  TestPatterns p;
  // The tempo lies in the section after the closing magic, so finding 99 in the song proves that
  // the loader went on from the right position.
  p.tempo = 99;
  const SongLoad loaded = load(buildBlock(s, p));
  ASSERT_TRUE(loaded.song);
  EXPECT_EQ(loaded.song->tempo, 99);
  EXPECT_EQ(gMessages, std::vector<std::string>{"FUCK|FUCK"});
}

TEST_F(SongLoaderTest, PatternHeader) {
  TestPatterns p;
  p.reserved = 3, p.tempo = 100, p.speed = 8, p.stepUnits = 4;
  const SongLoad loaded = load(buildBlock(TestSynth{}, p));
  ASSERT_TRUE(loaded.song);
  EXPECT_EQ(loaded.song->reserved, 3);
  EXPECT_EQ(loaded.song->tempo, 100);
  EXPECT_EQ(loaded.song->speed, 8);
  // A step unit is worth 16 ticks, so 4 units give 4 * 16 = 64.
  EXPECT_EQ(loaded.song->ticksPerStep, 64);
  EXPECT_EQ(loaded.song->channelCount, 16);
  EXPECT_EQ(loaded.totalBytes, buildBlock(TestSynth{}, p).size());
}

TEST_F(SongLoaderTest, WrongPatternMagicGivesNoSong) {
  TestPatterns p;
  p.magic = "VURX";
  const SongLoad loaded = load(buildBlock(TestSynth{}, p));
  EXPECT_FALSE(loaded.song);
  EXPECT_NE(std::string(loaded.error), "");
  // This refusal is told through the error text alone. The message sink is not used for it, unlike
  // for a wrong closing magic.
  EXPECT_TRUE(gMessages.empty());
}

// Version 258 stores lengths and row counts in one byte, later versions in
// two; the same content must come out of both.
TEST_F(SongLoaderTest, ByteAndWordLengthLayouts) {
  for (std::uint16_t version : {258, 259}) {
    SCOPED_TRACE(version);
    TestPatterns p;
    p.version = version;
    // The empty middle entry still takes up a step, so the third one must land at index 2. The
    // transpose is expected back as the plain byte 0xF4, which is 244; a signed byte would hold
    // -12 and not compare equal.
    p.tracks = {{3, {{.pattern = 5, .transpose = 0xF4}, {}, {.controllerA = 7, .aEnd = 255}}}};
    // Row 9 of 10 and column 15 of 16 are the last of their kind, so the cell is found only if all
    // the empty cells before it are skipped correctly.
    p.patterns = {{5, 10, {{9, {.column = 15, .note = 60, .velocity = 200, .command = 255, .value = 16}}}}};
    const auto block = buildBlock(TestSynth{}, p);
    Synth fresh;
    const SongLoad loaded = loadSong(fresh, block.data(), block.size());
    ASSERT_TRUE(loaded.song) << loaded.error;
    // Reading a length with the wrong width would shift everything after it, so the end position
    // is checked for both layouts.
    EXPECT_EQ(loaded.totalBytes, block.size());
    const Song& song = *loaded.song;
    EXPECT_EQ(song.tracks[3].length, 3);
    EXPECT_EQ(song.tracks[3].entries[0].pattern, 5);
    EXPECT_EQ(song.tracks[3].entries[0].transpose, 0xF4);
    EXPECT_EQ(song.tracks[3].entries[2].controllerA, 7);
    EXPECT_EQ(song.tracks[3].entries[2].aEnd, 255);
    EXPECT_EQ(song.patterns[5].rows, 10);
    const PatternCell& cell = song.patterns[5].cells[9][15];
    EXPECT_EQ(cell.note, 60);
    EXPECT_EQ(cell.velocity, 200);
    EXPECT_EQ(cell.command, 255);
    EXPECT_EQ(cell.value, 16);
  }
}

TEST_F(SongLoaderTest, TracksArePaddedToTheLongest) {
  TestPatterns p;
  p.tracks = {{0, std::vector<EntryRec>(10, EntryRec{.pattern = 1})},
              {3, std::vector<EntryRec>(80, EntryRec{.pattern = 2})}};
  const SongLoad loaded = load(buildBlock(TestSynth{}, p));
  ASSERT_TRUE(loaded.song);
  // The padding also covers the 14 tracks that have no record in the block.
  for (int t = 0; t < 16; ++t) EXPECT_EQ(loaded.song->tracks[t].length, 80) << t;
  EXPECT_EQ(loaded.song->tracks[0].entries[9].pattern, 1);
  EXPECT_EQ(loaded.song->tracks[0].entries[10].pattern, 0);
  EXPECT_EQ(loaded.song->tracks[3].entries[79].pattern, 2);
}

// Masks leave out bytes: they keep the value they had, 0 in a fresh song,
// or what an earlier record for the same track put there.
TEST_F(SongLoaderTest, MaskedBytesKeepTheirValue) {
  TestPatterns p;
  // The second record for track 1 has pattern 0, which the builder leaves out instead of writing a
  // zero. Pattern 4 therefore survives from the first record, while transpose goes from 3 to 9.
  p.tracks = {{1, {{.pattern = 4, .transpose = 3}}}, {1, {{.transpose = 9}}}};
  const SongLoad loaded = load(buildBlock(TestSynth{}, p));
  ASSERT_TRUE(loaded.song);
  EXPECT_EQ(loaded.song->tracks[1].length, 1);
  EXPECT_EQ(loaded.song->tracks[1].entries[0].pattern, 4);
  EXPECT_EQ(loaded.song->tracks[1].entries[0].transpose, 9);
}

// A block cut short anywhere is refused, never read past its end.
TEST_F(SongLoaderTest, EveryTruncationIsRefused) {
  // The block holds several kinds of modulator and bus records, a track entry and a pattern cell,
  // so that the cuts fall inside many different records.
  TestSynth s;
  s.instruments[0].layers[0].voice.modulators = {LfoRec{}, CtrlRec{}};
  s.buses[0].slots = {DelayRec{}, ChorusRec{}, DelayRec{}};
  TestPatterns p;
  p.tracks = {{0, {{.pattern = 1, .controllerA = 3, .aStart = 1}}}};
  p.patterns = {{1, 2, {{1, {.column = 2, .note = 40}}}}};
  const auto block = buildBlock(s, p);
  for (std::size_t size = 0; size < block.size(); ++size) {
    Synth fresh;
    // Each prefix gets a vector of its own length, so a read past its end leaves the vector's
    // elements instead of quietly finding the rest of the block. At size 0 the data pointer may be
    // null, and the size alone has to stop the loader.
    const std::vector<std::uint8_t> cut(block.begin(), block.begin() + static_cast<long>(size));
    const SongLoad loaded = loadSong(fresh, cut.data(), cut.size());
    ASSERT_FALSE(loaded.song) << size;
    ASSERT_NE(std::string(loaded.error), "") << size;
  }
}

TEST_F(SongLoaderTest, MalformedRecordsAreRefused) {
  struct Case {
    const char* what;
    // Changes one thing in an otherwise default synth and pattern set, which loads when left
    // alone, so a refusal can only come from that change. The lambdas capture nothing and so
    // convert to this plain function pointer.
    void (*spoil)(TestSynth&, TestPatterns&);
  };
  const Case cases[] = {
      {"unknown modulator",
       [](TestSynth& s, TestPatterns&) { s.instruments[0].layers[0].voice.modulators = {BadTypeRec{5}}; }},
      {"unknown effect",
       [](TestSynth& s, TestPatterns&) { s.instruments[0].layers[0].voice.effects = {BadTypeRec{2}}; }},
      {"no oscillator", [](TestSynth& s, TestPatterns&) { s.instruments[0].layers[0].voice.oscillators = {}; }},
      {"33 oscillators",
       [](TestSynth& s, TestPatterns&) { s.instruments[0].layers[0].voice.oscillators.resize(33); }},
      {"9 effects", [](TestSynth& s, TestPatterns&) { s.instruments[0].layers[0].voice.effects.resize(9); }},
      {"polyphony 0", [](TestSynth& s, TestPatterns&) { s.instruments[5].layers[0].polyphony = 0; }},
      {"Lfo period 0",
       [](TestSynth& s, TestPatterns&) { s.instruments[0].layers[0].voice.modulators = {LfoRec{.period = 0}}; }},
      {"long delay",
       [](TestSynth& s, TestPatterns&) { s.buses[2].slots[0] = DelayRec{.rightDelay = 100, .rightDistance = 29}; }},
      {"track 16", [](TestSynth&, TestPatterns& p) { p.tracks = {{16, {{}}}}; }},
      {"pattern 255 record", [](TestSynth&, TestPatterns& p) { p.patterns = {{255, 1, {}}}; }},
      {"pattern 255 entry", [](TestSynth&, TestPatterns& p) { p.tracks = {{0, {{.pattern = 255}}}}; }},
      {"tempo 0", [](TestSynth&, TestPatterns& p) { p.tempo = 0; }},
      {"step units 0", [](TestSynth&, TestPatterns& p) { p.stepUnits = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSynth s;
    TestPatterns p;
    c.spoil(s, p);
    Synth fresh;
    const auto block = buildBlock(s, p);
    const SongLoad loaded = loadSong(fresh, block.data(), block.size());
    EXPECT_FALSE(loaded.song);
    EXPECT_NE(std::string(loaded.error), "");
  }
  // The longest delay the ring holds is fine.
  TestSynth s;
  // This differs from the refused long delay only in rightDistance, 28 against 29, so the two
  // cases pin the limit from both sides.
  s.buses[2].slots[0] = DelayRec{.rightDelay = 100, .rightDistance = 28};
  EXPECT_TRUE(load(buildBlock(s, TestPatterns{})).song);
}

}  // namespace
