// The compiler's rules beside the loader's and the synthesizer's: every
// value the compiler accepts loads and renders finite sound, and every
// value just outside a field's range is refused with its line.
//
// The fields are not listed here: a visitor walks the same field tables
// the compiler reads, so a new field is covered as soon as it exists. Each
// case sets one field (on every line of its kind) to one end of its range
// in a small song that sends one layer through all three buses.
#include <gtest/gtest.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "music/song_loader.h"
#include "music/song_renderer.h"
#include "music/synth.h"
#include "music/synth_cost.h"
#include "song_block.h"
#include "song_fields.h"
#include "song_text.h"

namespace {

// One line of the song: its keyword (with arguments) and its fields.
struct Line {
  std::string head;
  std::map<std::string, std::string> fields;
  std::string kind;  // which record's fields a case may set
};

// The song every case starts from: a layer with every modulator,
// oscillator mode and effect, an insert, sends to a delay, an
// interpolating and a plain chorus, and notes with a controller slide.
std::vector<Line> baseSong() {
  return {
      {"song", {{"tempo", "125"}, {"speed", "2"}, {"stepunits", "2"}}, "song"},
      {"instrument 0", {}, ""},
      {"  layer", {{"voices", "2"}}, "layer"},
      {"    keys", {}, "keys"},
      {"    env", {{"attack", "2"}, {"decay", "4"}, {"sustain", "0.5"}}, "env"},
      {"    lfo", {{"wave", "sine"}, {"period", "8"}, {"fadein", "2"}}, "lfo"},
      {"    ctl", {{"controller", "7"}}, "ctl"},
      {"    osc", {{"wave", "tri"}, {"pitch1", "1:0.1"}}, "osc"},
      {"    osc", {{"wave", "pulse"}, {"mix", "0.5"}, {"fm", "0.5"}, {"shape1", "1:0.2"}}, "osc"},
      {"    osc", {{"wave", "cyclenoise"}, {"mixmode", "ring"}, {"sync", "on"}}, "osc"},
      {"    filter", {{"mode", "bandpass"}, {"sweep", "0:0.5"}, {"add", "1:0.1"}}, "filter"},
      {"    dist", {{"mode", "soft"}}, "dist"},
      {"  insert", {{"mode", "sine"}}, "dist"},
      {"mixer 0", {{"send0", "1"}, {"send1", "1"}, {"send2", "1"}}, "mixer"},
      {"bus 0 slot 0 delay", {{"ldelay", "2"}, {"ldist", "3"}, {"rdelay", "1"}, {"rdist", "2"}}, "delay"},
      {"bus 1 slot 0 chorus", {}, "chorus"},
      {"bus 2 slot 0 chorus", {{"interpolate", "off"}}, "chorus"},
      {"track 0 length=4\n  00 1 0 7:0>255\n  02 1 5", {}, ""},
      {"pattern 1 rows=16\n  00 C-4 ff .. .. | E-4 80 .. ..\n  08 === .. .. .. | G-4 ff 07 40", {}, ""},
  };
}

std::string print(const std::vector<Line>& song) {
  std::string text;
  for (const Line& line : song) {
    text += line.head;
    for (const auto& [name, value] : line.fields) text += " " + name + "=" + value;
    text += "\n";
  }
  return text;
}

std::string shortest(float v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

// One field value: the text, and whether the compiler must take it.
struct Value {
  std::string text;
  bool accepted;
};

// The ends of each field's range, and the values just outside them.
class EdgeCollector {
 public:
  void u8(std::string_view name, std::uint8_t&, long lo = 0, long hi = 255) { whole(name, lo, hi); }
  void u16(std::string_view name, std::uint16_t&, long lo = 0) { whole(name, lo, 65535); }
  void i8(std::string_view name, std::int8_t&) { whole(name, -128, 127); }
  void real(std::string_view name, float&, FieldRange r) {
    const float inf = std::numeric_limits<float>::infinity();
    add(name, {{shortest(r.lo), true},
               {shortest(r.hi), true},
               {shortest(std::nextafter(r.lo, -inf)), false},
               {shortest(std::nextafter(r.hi, inf)), false}});
  }
  void flag(std::string_view name, std::uint8_t&, FlagBytes = FlagBytes::NonZero) {
    add(name, {{"0", true}, {"255", true}});
  }
  template <typename Mode>
  void choice(std::string_view name, Mode&, ModeNames) {
    add(name, {{"0", true}, {"255", true}});
  }
  void note(std::string_view name, std::uint8_t&) { add(name, {{"0", true}, {"255", true}}); }
  void slot(std::string_view name, ModulationSlot&) {
    add(name, {{"0:-16", true}, {"255:16", true}, {"1:16.000002", false}, {"256:1", false}});
  }

  std::map<std::string, std::vector<Value>> edges;

 private:
  void whole(std::string_view name, long lo, long hi) {
    add(name, {{std::to_string(lo), true},
               {std::to_string(hi), true},
               {std::to_string(lo - 1), false},
               {std::to_string(hi + 1), false}});
  }
  void add(std::string_view name, std::vector<Value> values) { edges[std::string(name)] = std::move(values); }
};

template <typename Record>
std::map<std::string, std::vector<Value>> edgesOf() {
  Record record{};
  EdgeCollector collector;
  using songc::visitFields;
  visitFields(record, collector);
  return collector.edges;
}

// The song header's fields are read by the parser itself, not a table.
std::map<std::string, std::vector<Value>> songEdges() {
  return {{"tempo", {{"1", true}, {"255", true}, {"0", false}}},
          {"stepunits", {{"1", true}, {"255", true}, {"0", false}}},
          {"speed", {{"0", true}, {"255", true}, {"256", false}}},
          {"version", {{"0", true}, {"258", true}, {"65535", true}, {"65536", false}}},
          {"reserved", {{"0", true}, {"255", true}, {"256", false}}}};
}

struct Case {
  std::string name;
  std::string source;
  bool accepted;
};

const std::map<std::string, std::string> kDelayPartners = {
    {"ldelay", "ldist"}, {"ldist", "ldelay"}, {"rdelay", "rdist"}, {"rdist", "rdelay"}};

std::vector<Case> edgeCases() {
  const std::map<std::string, std::map<std::string, std::vector<Value>>> kinds = {
      {"song", songEdges()},
      {"layer", edgesOf<songc::LayerRecord>()},
      {"keys", edgesOf<songc::VoiceRecord>()},
      {"env", edgesOf<EnvelopeRecord>()},
      {"lfo", edgesOf<LfoRecord>()},
      {"ctl", edgesOf<ControllerRecord>()},
      {"osc", edgesOf<OscillatorRecord>()},
      {"filter", edgesOf<FilterRecord>()},
      {"dist", edgesOf<DistortionRecord>()},
      {"mixer", edgesOf<MixerRecord>()},
      {"delay", edgesOf<DelayRecord>()},
      {"chorus", edgesOf<ChorusRecord>()},
  };
  std::vector<Case> cases;
  for (const auto& [kind, fields] : kinds) {
    for (const auto& [name, values] : fields) {
      for (const Value& value : values) {
        std::vector<Line> song = baseSong();
        for (Line& line : song) {
          if (line.kind != kind) continue;
          line.fields[name] = value.text;
          // A delay's length and distance share one reach: the other is
          // 0 while one is at its end.
          if (auto partner = kDelayPartners.find(name); partner != kDelayPartners.end())
            line.fields[partner->second] = std::string(1, '0');
        }
        cases.push_back({kind + " " + name + "=" + value.text, print(song), value.accepted});
      }
    }
  }
  return cases;
}

// Renders the compiled song for `ticks` ticks; false at the first sample
// that is not a finite number.
bool rendersFinite(const std::vector<std::uint8_t>& block, int ticks, std::string& error) {
  SongRenderer renderer(block.data(), block.size());
  if (!renderer.ok()) {
    error = std::string("the loader refuses it: ") + renderer.error();
    return false;
  }
  std::vector<float> left(82688), right(82688);
  for (int t = 0; t < ticks; ++t) {
    const int n = renderer.renderTick(left.data(), right.data());
    for (int i = 0; i < n; ++i) {
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) {
        error = "sample " + std::to_string(i) + " of tick " + std::to_string(t) + " is not finite";
        return false;
      }
    }
  }
  return true;
}

constexpr int kTicks = 4 * 2 * 16;  // the song's four order steps

TEST(SongCompilerRanges, EveryAcceptedEdgeLoadsAndRendersFiniteAndEveryOtherIsRefused) {
  const std::vector<Case> cases = edgeCases();
  ASSERT_GT(cases.size(), 150u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> block;
    try {
      block = songc::writeBlock(songc::parseSource(c.source));
    } catch (const songc::SongError& e) {
      EXPECT_FALSE(c.accepted) << "line " << e.line() << ": " << e.what();
      EXPECT_GT(e.line(), 0);
      continue;
    }
    ASSERT_TRUE(c.accepted) << "accepted";
    std::string error;
    EXPECT_TRUE(rendersFinite(block, kTicks, error)) << error;
  }
}

// The ends that load each other's worst case: all fields of a kind at the
// same end together, and the combinations that stress one loop the most.
TEST(SongCompilerRanges, FieldsAtTheirEndsTogetherRenderFinite) {
  struct Combo {
    const char* name;
    std::map<std::string, std::map<std::string, std::string>> fields;  // kind -> fields
  };
  const Combo combos[] = {
      {"filter at the highest cutoff with the least resonance",
       {{"filter", {{"cutoff", "1"}, {"resonance", "-0.4"}, {"gain", "4"}, {"mode", "highpass"}}}}},
      {"filter at the lowest cutoff with the most resonance",
       {{"filter", {{"cutoff", "-1"}, {"resonance", "0.99"}, {"gain", "4"}}}}},
      {"every feedback at its end",
       {{"delay", {{"lfb", "0.99"}, {"rfb", "-0.99"}, {"lwet", "4"}, {"rwet", "-4"}, {"dry", "4"}}},
        {"chorus", {{"feedback", "0.99"}, {"depth", "2"}, {"rate", "1"}, {"spread", "2"}, {"wet", "4"}}},
        {"mixer", {{"volume", "4"}, {"send0", "4"}, {"send1", "-4"}, {"send2", "4"}}}}},
      {"the hottest voice",
       {{"env", {{"sustain", "1"}, {"velocity", "-1"}}},
        {"osc", {{"fm", "1"}, {"detune", "1"}, {"mix", "1"}, {"glide", "1"}, {"shape", "1"}}},
        {"dist", {{"gain", "64"}, {"level", "4"}}},
        {"filter", {{"resonance", "0.99"}, {"gain", "4"}, {"sweep", "0:16"}, {"scale", "1:-16"}}}}},
  };
  for (const Combo& combo : combos) {
    SCOPED_TRACE(combo.name);
    std::vector<Line> song = baseSong();
    for (Line& line : song) {
      auto it = combo.fields.find(line.kind);
      if (it == combo.fields.end()) continue;
      for (const auto& [name, value] : it->second) line.fields[name] = value;
    }
    std::string error;
    EXPECT_TRUE(rendersFinite(songc::writeBlock(songc::parseSource(print(song))), kTicks, error)) << error;
  }
}

// A song of `instruments` instruments, each of `layers` layers of
// `voices` voices with `oscillators` oscillators, `filters` filters and
// `lfos` Lfos after the envelope.
songc::SongModel crowdedSong(int instruments, int layers, int voices, int oscillators, int filters, int lfos = 0) {
  songc::SongModel song;
  for (int i = 0; i < instruments; ++i) {
    songc::LayerRecord layer;
    layer.polyphony = static_cast<std::uint8_t>(voices);
    layer.voice.oscillators.assign(static_cast<std::size_t>(oscillators), OscillatorRecord{});
    layer.voice.effects.assign(static_cast<std::size_t>(filters), FilterRecord{});
    for (int m = 0; m < lfos; ++m) layer.voice.modulators.push_back(LfoRecord{});
    song.instruments[i].layers.assign(static_cast<std::size_t>(layers), layer);
  }
  return song;
}

std::uint64_t estimate(const songc::SongModel& song) {
  std::uint64_t bytes = 0;
  for (const auto& instrument : song.instruments)
    for (const auto& l : instrument.layers)
      bytes += synth_cost::layerBytes(l.polyphony, l.voice.modulators.size(), l.voice.oscillators.size(),
                                      l.voice.effects.size());
  return bytes;
}

// One budget for the voices' memory: a song past it is refused by the
// compiler (naming the figures) and, as a block made without the compiler,
// by the loader before it makes the voices; a song within it passes both.
// (Songs whose earlier instruments fill the budget are the compiler's
// cases: the loader would make those instruments first.)
TEST(SongVoiceBudget, TheCompilerAndTheLoaderRefuseTheSameSongs) {
  const struct {
    const char* name;
    songc::SongModel song;
    bool withinBudget;
  } cases[] = {
      // The loader stops at the first layer past the budget, before it
      // copies the patch into the layers' voices.
      {"255 x 255 voices of 255 modulators", crowdedSong(1, 255, 255, 1, 1, 254), false},
      {"255 x 255 voices of 32 oscillators, 8 filters and 40 Lfos", crowdedSong(1, 255, 255, 32, 8, 40), false},
      {"one instrument of 255 voices of 255 modulators", crowdedSong(1, 1, 255, 1, 1, 254), true},
      {"16 instruments of 8 x 8 voices of 32 oscillators", crowdedSong(16, 8, 8, 32, 8), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(estimate(c.song) <= synth_cost::kBudgetBytes, c.withinBudget);
    const std::vector<std::uint8_t> block = songc::writeBlock(c.song);
    Synth synth;
    const SongLoad loaded = loadSong(synth, block.data(), block.size());
    EXPECT_EQ(loaded.song != nullptr, c.withinBudget) << loaded.error;
    try {
      songc::parseSource(songc::printSource(c.song));
      EXPECT_TRUE(c.withinBudget) << "the compiler accepts it";
    } catch (const songc::SongError& e) {
      EXPECT_FALSE(c.withinBudget) << e.what();
      EXPECT_NE(std::string(e.what()).find("more than the 512 MiB a song may use"), std::string::npos) << e.what();
    }
    if (!c.withinBudget) {
      EXPECT_EQ(loaded.error, "the song's voices would take more than the 512 MiB a song may use");
    }
  }
}

#ifdef __GLIBC__
// The estimate is an upper bound of what loading really takes, measured
// as the heap's growth (the voices' objects with their heap blocks).
TEST(SongVoiceBudget, TheEstimateBoundsTheMemoryLoadingTakes) {
  const struct {
    const char* name;
    songc::SongModel song;
  } cases[] = {
      {"voices of 32 oscillators and 8 filters", crowdedSong(1, 32, 64, 32, 8)},
      {"voices of 255 modulators", crowdedSong(1, 32, 64, 1, 0, 254)},
      {"plain voices", crowdedSong(4, 64, 64, 1, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> block = songc::writeBlock(c.song);
    auto synth = std::make_unique<Synth>();
    const std::size_t before = mallinfo2().uordblks;
    const SongLoad loaded = loadSong(*synth, block.data(), block.size());
    ASSERT_TRUE(loaded.song) << loaded.error;
    const std::size_t after = mallinfo2().uordblks;
    if (after == before) GTEST_SKIP() << "this allocator does not report its use";
    EXPECT_LE(after - before, estimate(c.song));
    EXPECT_GE(after - before, estimate(c.song) / 2) << "the estimate is far above the real use";
  }
}
#endif

// A float that is not a number is refused by the loader in the words of
// the compiler's block reader.
TEST(SongLoaderFloats, AFloatThatIsNotANumberIsRefusedAsTheDecompilerRefusesIt) {
  songc::SongModel song;
  song.mixer[15].volume = 0.5f;
  const std::vector<std::uint8_t> block = songc::writeBlock(song);
  songc::BlockSections sections;
  songc::readBlock(block.data(), block.size(), &sections);
  const std::size_t volume15 = sections.synthBytes - 4 - 3 - 20;
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    std::vector<std::uint8_t> mutant = block;
    const auto bits = std::bit_cast<std::uint32_t>(bad);
    for (int i = 0; i < 4; ++i) mutant[volume15 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Synth synth;
    const SongLoad loaded = loadSong(synth, mutant.data(), mutant.size());
    EXPECT_FALSE(loaded.song);
    try {
      songc::readBlock(mutant.data(), mutant.size());
      ADD_FAILURE() << "the decompiler reads it";
    } catch (const songc::SongError& e) {
      EXPECT_EQ(loaded.error, e.what());
    }
  }
}

}  // namespace
