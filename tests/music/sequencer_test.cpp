// The sequencer's events, tick by tick.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "music/sequencer.h"
#include "music/song_block_builder.h"
#include "music/song_loader.h"
#include "music/synth.h"

namespace {

// Comparing whole vectors of events in one assertion needs this equality, and it also makes order
// and missing events count.
struct Event {
  std::uint32_t tick;
  int channel, type;
  std::uint32_t value;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{tick " << e.tick << " ch " << e.channel << " type " << e.type << " value 0x" << std::hex
            << e.value << std::dec << "}";
}

// Sequencer::reset() gets a raw pointer to the song, so the fixture owns the song and it outlives
// the local sequencer in run().
class SequencerTest : public ::testing::Test {
 protected:
  // Loads the patterns with a default synth and plays `ticks` ticks.
  std::vector<Event> run(const TestPatterns& p, int ticks, int type = -1) {
    const auto block = buildBlock(TestSynth{}, p);
    SongLoad loaded = loadSong(synth, block.data(), block.size());
    // ASSERT_TRUE can only stand in a function returning void, so this helper has to use
    // EXPECT_TRUE.
    EXPECT_TRUE(loaded.song) << loaded.error;
    song = std::move(loaded.song);
    std::vector<Event> events;
    Sequencer seq(synth);
    // The observer goes in before reset(), so anything sent during the reset would be recorded
    // too. A negative type lets every event through.
    seq.observe([&](int ch, int t, std::uint32_t v) {
      if (type < 0 || t == type) events.push_back({seq.ticks(), ch, t, v});
    });
    seq.reset(song.get(), 0);
    for (int i = 0; i < ticks; ++i) seq.tick();
    // The sequencer dies with this call, so its order position is saved for tests that check it
    // afterwards.
    order = seq.orderPosition();
    return events;
  }

  Synth synth;
  std::unique_ptr<Song> song;
  std::uint32_t order = 0;
};

// The casts are needed because braces refuse to narrow an int to a byte. Command and value stay 0,
// so the cell carries a note alone.
CellRec note(int column, int n, int velocity = 100) {
  return {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(velocity), 0, 0};
}

// A faster tempo gives shorter ticks in whole samples: 125 * 661 = 82625 and 100 * 826 = 82600,
// nearly the same product, the rest being lost to the whole number.
TEST(SamplesPerTickTest, FollowsTheTempo) {
  EXPECT_EQ(samplesPerTick(125), 661);
  EXPECT_EQ(samplesPerTick(100), 826);
  EXPECT_EQ(samplesPerTick(255), 324);
}

TEST_F(SequencerTest, RowsComeEverySpeedTicks) {
  TestPatterns p;
  p.speed = 8;
  p.tracks = {{0, {{.pattern = 1}}}};
  p.patterns = {{1, 64, {{0, note(0, 10)}, {1, note(0, 11)}, {2, note(0, 12)}}}};
  // 24 ticks at speed 8 are three rows, starting on ticks 0, 8 and 16. The filter hides the
  // note-offs sent when a column gets its next note.
  const auto on = run(p, 24, NoteOn);
  const std::vector<Event> want = {{0, 0, NoteOn, 100u << 16 | 10}, {8, 0, NoteOn, 100u << 16 | 11},
                                   {16, 0, NoteOn, 100u << 16 | 12}};
  EXPECT_EQ(on, want);
}

TEST_F(SequencerTest, SpeedCommandStretchesTheRow) {
  TestPatterns p;
  p.speed = 8;
  p.tracks = {{0, {{.pattern = 1}}}};
  // Command 255 sets the speed from any column, and already for its own row: row 0 lasts 16 ticks
  // instead of 8, so the note of row 1 comes on tick 16.
  p.patterns = {{1, 64, {{0, {.column = 3, .command = 255, .value = 16}}, {1, note(0, 11)}}}};
  const auto on = run(p, 20, NoteOn);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0].tick, 16u);
}

TEST_F(SequencerTest, TransposeIsSigned) {
  TestPatterns p;
  p.tracks = {{0, {{.pattern = 1, .transpose = 9}}}, {1, {{.pattern = 1, .transpose = 0xF4}}}};
  p.patterns = {{1, 4, {{0, note(0, 1)}, {0, note(1, 20)}}}};
  const auto on = run(p, 1, NoteOn);
  // Transpose 0xF4 is -12 as a signed byte. Note 1 becomes -11, sent as 0xFFF5 in the low 16 bits
  // without disturbing the velocity above them; note 20 becomes 8.
  const std::vector<Event> want = {{0, 0, NoteOn, 100u << 16 | 10},
                                   {0, 0, NoteOn, 100u << 16 | 29},
                                   {0, 1, NoteOn, 100u << 16 | 0xFFF5},
                                   {0, 1, NoteOn, 100u << 16 | 8}};
  EXPECT_EQ(on, want);
}

TEST_F(SequencerTest, NoteOffsAndRetriggers) {
  TestPatterns p;
  p.speed = 1;
  p.tracks = {{0, {{.pattern = 1}}}};
  p.patterns = {{1, 8, {{0, note(2, 255, 9)},     // nothing held: nothing sent
                        {1, note(2, 40, 100)},
                        {2, note(2, 41, 70)},     // releases 40 at velocity 70
                        {3, note(2, 255, 20)}}}};
  const auto events = run(p, 5);
  // A column holds one note at a time, so a new note first releases the old one, on the same tick.
  // Note 255 only releases, with its own velocity.
  const std::vector<Event> want = {{1, 0, NoteOn, 100u << 16 | 40},
                                   {2, 0, NoteOff, 70u << 16 | 40},
                                   {2, 0, NoteOn, 70u << 16 | 41},
                                   {3, 0, NoteOff, 20u << 16 | 41}};
  EXPECT_EQ(events, want);
}

TEST_F(SequencerTest, ControllerSlideRisesOncePerRow) {
  TestPatterns p;
  p.speed = 2;
  p.tracks = {{0, {{.pattern = 1, .controllerA = 7, .aStart = 0, .aEnd = 255}}}};
  p.patterns = {{1, 64, {}}};
  const auto cc = run(p, 5, ControllerChange);
  // Row 0 has been played on the first tick: position 1/64, 255/64 = 3.98.
  const std::vector<std::uint32_t> values = {3, 3, 7, 7, 11};
  // Each row lasts two ticks and repeats its value on both. Row 1 gives 2 * 255 / 64 = 7.97 and
  // row 2 gives 11.95, cut to 7 and 11.
  ASSERT_EQ(cc.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(cc[i], (Event{std::uint32_t(i), 0, ControllerChange, values[i] << 16 | 7}));
}

TEST_F(SequencerTest, ConstantControllerIsSentOnceWithItsOffset) {
  TestPatterns p;
  p.tracks = {{0, {{.pattern = 1, .controllerA = 9, .aStart = 100, .aEnd = 100},
                   {.controllerB = 9, .bStart = 250, .bEnd = 250}}}};
  p.patterns = {{1, 64, {{2, {.column = 0, .command = 9, .value = 20}}}}};
  p.speed = 1;
  p.stepUnits = 1;  // 16 ticks per order step
  const auto cc = run(p, 20, ControllerChange);
  // A cell command equal to the controller number adds its value: 100 + 20 = 120 on tick 2. The
  // offset outlives the order step and applies to slot B as well, where 250 + 20 is held at 255.
  const std::vector<Event> want = {{0, 0, ControllerChange, 100u << 16 | 9},
                                   {2, 0, ControllerChange, 120u << 16 | 9},
                                   {16, 0, ControllerChange, 255u << 16 | 9}};
  EXPECT_EQ(cc, want);
}

TEST_F(SequencerTest, OrderStepsAndPatternEnds) {
  TestPatterns p;
  p.speed = 1;
  p.stepUnits = 1;  // 16 ticks per step
  // Step 1 keeps the pattern (0) but its slide applies; the 4-row pattern
  // ends long before the step does.
  p.tracks = {{0, {{.pattern = 1}, {.controllerA = 5, .aStart = 7, .aEnd = 7}, {.pattern = 1}}}};
  p.patterns = {{1, 4, {{0, note(0, 30)}, {3, note(0, 31)}}}};
  const auto events = run(p, 34);
  // Rows past the fourth are silent and the pattern doesn't loop, so note 31 sounds from tick 3
  // until step 2 restarts the pattern on tick 32.
  const std::vector<Event> want = {{0, 0, NoteOn, 100u << 16 | 30}, {3, 0, NoteOff, 100u << 16 | 30},
                                   {3, 0, NoteOn, 100u << 16 | 31}, {16, 0, ControllerChange, 7u << 16 | 5},
                                   {32, 0, NoteOff, 100u << 16 | 31}, {32, 0, NoteOn, 100u << 16 | 30}};
  EXPECT_EQ(events, want);
  // The position already points past the entry being played: entry 2 began on tick 32.
  EXPECT_EQ(order, 3u);
}

}  // namespace
