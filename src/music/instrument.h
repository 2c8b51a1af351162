// instrument.h: the voices that one sequencer channel plays.
//
// An instrument stacks up to 255 layers; each layer is a set of identical
// voices (its polyphony) and every note-on starts one voice in every layer,
// so a layer is one part of a composite sound (a drum kit keeps one note
// per layer through the voices' key ranges). The layers' sum can pass
// through an insert distortion.
//
//     Instrument inst(&scratch);
//     inst.resizeBlock(661);
//     inst.event(NoteOn, 255u << 16 | 40);
//     if (inst.isActive()) inst.render(mono);   // adds one block
//
// Voice choice per layer: the first idle voice, else the first voice whose
// stamp equals the shared round-robin counter, else none (the layer stays
// silent for this note). After each choice the counter steps on modulo the
// layer's polyphony and becomes the chosen voice's stamp, so when every
// voice sounds the oldest one is stolen in turn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "music/synth_scratch.h"
#include "music/synth_unit.h"
#include "music/voice.h"
#include "music/voice_effects.h"

class Instrument : public SynthUnit {
 public:
  static constexpr int kDefaultPolyphony = 8;

  struct Layer {
    std::uint8_t polyphony = 0;
    std::vector<std::unique_ptr<Voice>> voices;
    std::int32_t stamps[256] = {};
  };

  explicit Instrument(SynthScratch* scratch);

  void load(SynthStream& in) override;
  void event(int type, std::uint32_t value) override;
  void render(float* out);
  // The insert, when enabled, over the voices' sum (the end of render).
  void finish(float* out);
  bool isActive() const;
  void resizeBlock(int n);

  void addLayer(std::uint8_t polyphony);
  void removeLayer();
  int layerCount() const { return static_cast<int>(layers.size()); }

  bool insertEnabled = false;
  Distortion insert;
  std::vector<Layer> layers;
  std::int32_t roundRobin = 0;
  std::int32_t blockSize = 1;

 private:
  void fillLayer(Layer& layer, std::uint8_t polyphony);

  SynthScratch* scratch_;
};
