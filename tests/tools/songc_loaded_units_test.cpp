// What the compiler writes is what the synthesizer's units hold once the
// block is loaded: a default model gives the synth's own default units, and
// a model whose every field differs from its default gives back each field
// in the unit it belongs to. The records share one description
// (music/unit_records.h); what is checked here is everything around it,
// the containers' layout and defaults on either side.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "music/song_loader.h"
#include "music/synth.h"
#include "song_block.h"
#include "song_model.h"

namespace {

// Moves every field of a record off its value: whole numbers and choices
// by one (within their range), reals by 0.125, flags and slots to
// something else, so no field keeps its default.
class Shift {
 public:
  // The top of the range wraps to its bottom, so 255 becomes 0 with the default limits.
  void u8(std::string_view, std::uint8_t& f, long lo = 0, long hi = 255) {
    f = static_cast<std::uint8_t>(f < hi ? f + 1 : lo);
  }
  void u16(std::string_view, std::uint16_t& f, long = 0) { ++f; }
  void i8(std::string_view, std::int8_t& f) { ++f; }
  // The range is not consulted: a default must lie at least 0.125 below its upper end to stay
  // inside it.
  void real(std::string_view, float& f, FieldRange) { f += 0.125f; }
  void flag(std::string_view, std::uint8_t& f, FlagBytes = FlagBytes::NonZero) { f = f ? 0 : 1; }
  // The remainder keeps the result a named mode: with three names, 2 goes back to 0.
  template <typename Mode>
  void choice(std::string_view, Mode& f, ModeNames names) {
    f = static_cast<Mode>((static_cast<std::size_t>(f) + 1) % names.size());
  }
  void slot(std::string_view, ModulationSlot& f) {
    ++f.source;
    f.amount += 0.5f;
  }
};

// Works on its own copy and always shifts the same way, so a test can call it once to fill the
// model and again to state what it expects. visitFields calls the visitor's methods by field kind,
// so a record with a new kind of field needs a matching method in Shift.
template <typename Record>
Record shifted(Record r = {}) {
  Shift shift;
  visitFields(r, shift);
  return r;
}

// Takes the model through the compiler's block writer and the loader, as a real song would go. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value; after a
// failed load the caller still gets a synth, and its own checks run on that.
std::unique_ptr<Synth> loadModel(const songc::SongModel& model) {
  const std::vector<std::uint8_t> block = songc::writeBlock(model);
  auto synth = std::make_unique<Synth>();
  const SongLoad loaded = loadSong(*synth, block.data(), block.size());
  EXPECT_TRUE(loaded.song) << loaded.error;
  // The loader must use up the block exactly, so a disagreement about the layout shows here even
  // if the units look right.
  EXPECT_EQ(loaded.totalBytes, block.size());
  return synth;
}

// Any unit's stored record, by its dynamic type.
template <typename Unit>
auto paramsOf(const auto& unit) {
  // A cast to a reference throws std::bad_cast when the unit has another type, so a misplaced unit
  // fails the test and is never read as the wrong record.
  return dynamic_cast<const Unit&>(unit).params;
}

// The ASSERTs on sizes guard the indexing below them. They leave only this function, so the caller
// goes on to its next voice.
void expectSameVoice(const Voice& got, const Voice& want) {
  EXPECT_EQ(got.keyLow, want.keyLow);
  EXPECT_EQ(got.keyHigh, want.keyHigh);
  ASSERT_EQ(got.modulators.entries.size(), want.modulators.entries.size());
  for (std::size_t m = 0; m < got.modulators.entries.size(); ++m) {
    const Modulator& g = *got.modulators.entries[m];
    const Modulator& w = *want.modulators.entries[m];
    // The types must agree first, since the type of w picks the cast for both units.
    ASSERT_EQ(g.unitType, w.unitType) << "modulator " << m;
    if (w.unitType == UnitEnvelope) {
      EXPECT_EQ(paramsOf<Envelope>(g), paramsOf<Envelope>(w)) << m;
    } else if (w.unitType == UnitLfo) {
      EXPECT_EQ(paramsOf<Lfo>(g), paramsOf<Lfo>(w)) << m;
    } else {
      // Whatever is neither an envelope nor an Lfo is taken for a controller, so a further
      // modulator type needs its own branch or the cast throws.
      EXPECT_EQ(paramsOf<ControllerModulator>(g), paramsOf<ControllerModulator>(w)) << m;
    }
  }
  ASSERT_EQ(got.oscillators.size(), want.oscillators.size());
  for (std::size_t k = 0; k < got.oscillators.size(); ++k) {
    EXPECT_EQ(got.oscillators[k]->params, want.oscillators[k]->params) << "oscillator " << k;
  }
  ASSERT_EQ(got.effects.size(), want.effects.size());
  for (std::size_t e = 0; e < got.effects.size(); ++e) {
    ASSERT_EQ(got.effects[e]->unitType, want.effects[e]->unitType) << "effect " << e;
    if (want.effects[e]->unitType == UnitFilter) {
      EXPECT_EQ(paramsOf<Filter>(*got.effects[e]), paramsOf<Filter>(*want.effects[e])) << e;
    } else {
      EXPECT_EQ(paramsOf<Distortion>(*got.effects[e]), paramsOf<Distortion>(*want.effects[e])) << e;
    }
  }
}

TEST(SongCompilerAndLoader, ADefaultModelLoadsAsTheSynthsDefaultUnits) {
  const std::unique_ptr<Synth> model = loadModel(songc::SongModel{});
  const Synth& loaded = *model;
  // This synth is never given a song, so it holds the defaults that the loaded one is measured
  // against.
  const Synth fresh;
  for (int i = 0; i < Synth::kInstruments; ++i) {
    SCOPED_TRACE(testing::Message() << "instrument " << i);
    const Instrument& got = *loaded.instruments[i];
    const Instrument& want = *fresh.instruments[i];
    ASSERT_EQ(got.layerCount(), want.layerCount());
    for (int l = 0; l < got.layerCount(); ++l) {
      ASSERT_EQ(got.layers[l].voices.size(), want.layers[l].voices.size());
      for (std::size_t v = 0; v < got.layers[l].voices.size(); ++v) {
        expectSameVoice(*got.layers[l].voices[v], *want.layers[l].voices[v]);
      }
    }
    EXPECT_EQ(got.insertEnabled, want.insertEnabled);
    EXPECT_EQ(got.insert.params, want.insert.params);
    EXPECT_EQ(loaded.mixer[i], fresh.mixer[i]);
  }
  // The model's buses name no slot, so the synth keeps its own effects.
  for (int b = 0; b < Synth::kBuses; ++b) {
    for (int s = 0; s < EffectBus::kSlots; ++s) {
      const BusEffect* got = loaded.buses[b].slots[s].get();
      const BusEffect* want = fresh.buses[b].slots[s].get();
      // Both slots must be filled or both empty. Past the next line neither pointer is null.
      ASSERT_EQ(got != nullptr, want != nullptr) << b << " " << s;
      if (!want) continue;
      ASSERT_EQ(got->unitType, want->unitType);
      if (want->unitType == UnitDelay) {
        EXPECT_EQ(paramsOf<Delay>(*got), paramsOf<Delay>(*want));
      } else {
        EXPECT_EQ(paramsOf<Chorus>(*got), paramsOf<Chorus>(*want));
      }
    }
  }
}

// Fills one instrument, one mixer channel and two bus slots with shifted records and looks for
// each at the same place in the synth. The indices are not zero and the two bus slots are 1, 2 and
// 2, 1, so a mixed-up bus and slot would show.
TEST(SongCompilerAndLoader, EveryFieldOfEveryRecordReachesItsUnit) {
  songc::SongModel model;
  songc::VoiceRecord voice;
  // The two limits differ, so exchanged keys are noticed.
  voice.keyLow = 3, voice.keyHigh = 99;
  voice.modulators = {shifted<EnvelopeRecord>(), shifted<LfoRecord>(), shifted<ControllerRecord>()};
  // Shifted twice, so the second oscillator differs from the first and a swap is caught: its reals
  // are 0.25 off the default where the first's are 0.125 off. A flag returns to its default when
  // that was 0 or 1, which is why the first oscillator is needed to cover flags.
  const OscillatorRecord second = shifted(shifted<OscillatorRecord>());
  voice.oscillators = {shifted<OscillatorRecord>(), second};
  voice.effects = {shifted<FilterRecord>(), shifted<DistortionRecord>()};
  songc::InstrumentRecord& instrument = model.instruments[4];
  // The shifted voice sits in the second layer, behind a default one with another voice count, so
  // the loader must step over the first layer correctly to find it.
  instrument.layers = {{2, songc::VoiceRecord{}}, {3, voice}};
  instrument.insertEnabled = true;
  instrument.insert = shifted<DistortionRecord>();
  model.mixer[4] = shifted<MixerRecord>();
  model.buses[1].slots[2] = shifted<DelayRecord>();
  model.buses[2].slots[1] = shifted<ChorusRecord>();

  const std::unique_ptr<Synth> loadedModel = loadModel(model);
  const Synth& synth = *loadedModel;
  const Instrument& loaded = *synth.instruments[4];
  ASSERT_EQ(loaded.layerCount(), 2);
  // Three is the second layer's own count; the first layer has 2.
  ASSERT_EQ(loaded.layers[1].voices.size(), 3u);
  // The model holds one voice record for the layer, and each of the voices made from it must carry
  // all the fields, not just the first voice.
  for (const auto& v : loaded.layers[1].voices) {
    EXPECT_EQ(v->keyLow, 3);
    EXPECT_EQ(v->keyHigh, 99);
    ASSERT_EQ(v->modulators.entries.size(), 3u);
    // The units must keep the model's order, as each index is cast to the type that was put there.
    EXPECT_EQ(paramsOf<Envelope>(*v->modulators.entries[0]), shifted<EnvelopeRecord>());
    EXPECT_EQ(paramsOf<Lfo>(*v->modulators.entries[1]), shifted<LfoRecord>());
    EXPECT_EQ(paramsOf<ControllerModulator>(*v->modulators.entries[2]), shifted<ControllerRecord>());
    ASSERT_EQ(v->oscillators.size(), 2u);
    EXPECT_EQ(v->oscillators[0]->params, shifted<OscillatorRecord>());
    EXPECT_EQ(v->oscillators[1]->params, second);
    ASSERT_EQ(v->effects.size(), 2u);
    EXPECT_EQ(paramsOf<Filter>(*v->effects[0]), shifted<FilterRecord>());
    EXPECT_EQ(paramsOf<Distortion>(*v->effects[1]), shifted<DistortionRecord>());
  }
  EXPECT_TRUE(loaded.insertEnabled);
  EXPECT_EQ(loaded.insert.params, shifted<DistortionRecord>());
  EXPECT_EQ(synth.mixer[4], shifted<MixerRecord>());
  EXPECT_EQ(paramsOf<Delay>(*synth.buses[1].slots[2]), shifted<DelayRecord>());
  EXPECT_EQ(paramsOf<Chorus>(*synth.buses[2].slots[1]), shifted<ChorusRecord>());
}

}  // namespace
