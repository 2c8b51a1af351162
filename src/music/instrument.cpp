/*
 * Turns a channel's events into sound: a note-on starts at most one voice per layer, other events
 * reach every voice, and rendering sums the voices before the optional insert runs. Loading
 * rebuilds the layers from a record, with voice 0 of each as the pattern for the others. The block
 * size is stored so that voices made later match it, and the scratch pointer handed to each voice
 * is not owned here.
 */
#include "music/instrument.h"

#include "music/synth_cost.h"
#include "music/synth_stream.h"

Instrument::Instrument(SynthScratch* scratch) : SynthUnit(UnitContainer), scratch_(scratch) {
  addLayer(kDefaultPolyphony);
}

// Replaces the layer's voices with default ones at the current block size. The stamps keep their
// values.
void Instrument::fillLayer(Layer& layer, std::uint8_t polyphony) {
  layer.polyphony = polyphony;
  layer.voices.clear();
  for (int v = 0; v < polyphony; ++v) {
    layer.voices.push_back(std::make_unique<Voice>(scratch_));
    layer.voices.back()->resizeBlock(blockSize);
  }
}

void Instrument::addLayer(std::uint8_t polyphony) {
  layers.emplace_back();
  fillLayer(layers.back(), polyphony);
}

void Instrument::removeLayer() { layers.pop_back(); }

// Record: layer count L, L polyphony bytes, L voice records (each loaded
// into voice 0 of its layer and then copied into the others), the insert
// flag and, when it is set, the insert distortion's record without a type.
void Instrument::load(SynthStream& in) {
  const int count = static_cast<int>(in.readUInt(1));
  std::uint8_t polyphony[256];
  for (int l = 0; l < count; ++l) {
    polyphony[l] = static_cast<std::uint8_t>(in.readUInt(1));
    if (in.ok() && polyphony[l] == 0) in.fail("an instrument layer has no voices");
  }
  // The voices' memory is charged against the song's budget before they are
  // made: default voices first, then the copies of each loaded patch.
  std::uint64_t defaultVoices = 0;
  for (int l = 0; l < count; ++l) defaultVoices += synth_cost::layerBytes(polyphony[l], 1, 1, 1);
  // When this returns, the layers are still those from before the load.
  if (!in.ok() || !in.charge(defaultVoices)) return;
  while (layerCount() > count) removeLayer();
  while (layerCount() < count) addLayer(polyphony[layerCount()]);
  for (int l = 0; l < count && in.ok(); ++l) {
    // The loops above add or drop layers only at the end, so the layers that were kept get their
    // new polyphony and fresh voices here.
    fillLayer(layers[l], polyphony[l]);
    Voice& first = *layers[l].voices[0];
    first.load(in);
    in.charge(polyphony[l] * (synth_cost::voiceBytes(first.modulators.entries.size(), first.oscillators.size(),
                                                      first.effects.size()) -
                              synth_cost::kDefaultVoiceBytes));
  }
  insertEnabled = in.readUInt(1) != 0;
  if (insertEnabled) insert.load(in);
  if (!in.ok()) return;
  for (Layer& layer : layers) {
    for (std::size_t v = 1; v < layer.voices.size(); ++v) {
      layer.voices[v]->copyParameters(*layer.voices[0]);
      layer.voices[v]->resizeBlock(blockSize);
    }
  }
}

void Instrument::event(int type, std::uint32_t value) {
  if (type != NoteOn) {
    for (Layer& layer : layers) {
      for (auto& voice : layer.voices) voice->event(type, value);
    }
    return;
  }
  for (Layer& layer : layers) {
    const int n = layer.polyphony;
    int chosen = -1;
    for (int v = 0; v < n && chosen < 0; ++v) {
      if (!layer.voices[v]->active) chosen = v;
    }
    for (int v = 0; v < n && chosen < 0; ++v) {
      if (layer.stamps[v] == roundRobin) chosen = v;
    }
    // With no idle voice and no matching stamp this layer skips the note and leaves the counter
    // alone; later layers can still take it.
    if (chosen < 0) continue;
    layer.voices[chosen]->event(type, value);
    // With n = 8 a counter of 7 steps to 0. The next layer compares its stamps with the value left
    // here.
    roundRobin = (roundRobin + 1) % n;
    layer.stamps[chosen] = roundRobin;
  }
}

void Instrument::render(float* out) {
  for (Layer& layer : layers) {
    for (auto& voice : layer.voices) voice->render(out);
  }
  finish(out);
}

// Works in place on the whole buffer, so sound that was in it before render passes through the
// insert too.
void Instrument::finish(float* out) {
  if (insertEnabled) insert.process(out);
}

bool Instrument::isActive() const {
  for (const Layer& layer : layers) {
    for (const auto& voice : layer.voices) {
      if (voice->active) return true;
    }
  }
  return false;
}

void Instrument::resizeBlock(int n) {
  blockSize = n;
  for (Layer& layer : layers) {
    for (auto& voice : layer.voices) voice->resizeBlock(n);
  }
  insert.resizeBlock(n);
}
