// voice.h: one playing note of one instrument layer.
//
// A voice owns its control sources (entry 0 is always the amplitude
// envelope), a chain of 1..32 oscillators and up to 8 mono effects. Each
// block it ticks its modulators, renders the oscillator chain into work
// buffer A, runs the effects over A and adds A, shaped by the amplitude
// envelope, into the instrument's buffer.
//
//     Voice voice(&scratch);
//     voice.resizeBlock(661);
//     voice.event(NoteOn, 200u << 16 | 48);
//     voice.render(instrumentBuffer);     // adds one block
//
// Mixing the chain: oscillator j with b = its mix amount and c = 1 - b
// folds its output B into the sum A so far,
//     MixMode::Crossfade   A = b*B + c*A
//     MixMode::Ring        A = (c + b*B)*A     (ring modulation)
//     any other value      A stays
// Amplitude: the envelope's block start and end levels are ramped linearly
// and then smoothed per sample, s = 0.95*s + 0.05*level, which removes the
// clicks of fast envelope steps; s is kept across blocks and notes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "music/modulators.h"
#include "music/oscillator.h"
#include "music/synth_scratch.h"
#include "music/synth_unit.h"
#include "music/voice_effects.h"

class Voice : public SynthUnit {
 public:
  explicit Voice(SynthScratch* scratch);

  void load(SynthStream& in) override;
  void event(int type, std::uint32_t value) override;
  // Adds one block into out (nothing when idle): prepare, then
  // renderPrepared when the voice is still sounding.
  void render(float* out);
  // Ticks the modulators; false when the voice is idle or has just ended.
  bool prepare();
  void renderPrepared(float* out);

  // What the oscillator chain reads from outside itself and what it needs.
  struct ChainNeeds {
    // Reads the shared oscillator buffers as a previous voice left them
    // (an oscillator that writes no output with nothing before it to pass
    // on, or FM or sync from such a one).
    bool readsShared;
    // Stepped-noise oscillators, which step the synth-wide counter.
    int steppedNoise;
    // An oscillator after the first may follow its predecessor's wraps.
    bool readsWraps;
  };
  ChainNeeds chainNeeds() const;
  void resizeBlock(int n);
  // Takes over the stored parameters of another voice (key range,
  // modulators, oscillators, effects); running state stays fresh.
  void copyParameters(const Voice& from);

  void appendOscillator();

  std::uint8_t keyLow = 0;
  std::uint8_t keyHigh = 255;
  bool active = false;
  bool gate = false;
  std::int32_t currentNote = -1;
  ModulatorTable modulators;
  std::vector<std::unique_ptr<Oscillator>> oscillators;
  std::vector<std::unique_ptr<VoiceEffect>> effects;
  float smoothedAmplitude = 0.0f;
  std::int32_t blockSize = 1;

 private:
  void appendModulator(std::unique_ptr<Modulator> m);
  void appendEffect(std::unique_ptr<VoiceEffect> e);

  SynthScratch* scratch_;
};
