#include "music/voice.h"

#include "music/sample_steps.h"
#include "music/synth_stream.h"

namespace {
// Oscillator output o folded into the sum a, the mode fixed for the block.
template <MixMode Mode>
void mixBlock(int n, float mb, float mc, float* a, const float* o) {
  constexpr dsp::MixModes<bool> kModes{Mode == MixMode::Crossfade, Mode == MixMode::Ring};
  for (int j = 0; j < n; ++j) a[j] = dsp::mix(kModes, mb, mc, a[j], o[j]);
}
}  // namespace

// Rendering uses modulator 0 and oscillator 0 without checking, so both exist from the start.
Voice::Voice(SynthScratch* scratch) : SynthUnit(UnitContainer), scratch_(scratch) {
  appendModulator(std::make_unique<Envelope>());
  appendOscillator();
  appendEffect(std::make_unique<Filter>());
}

void Voice::appendModulator(std::unique_ptr<Modulator> m) {
  m->setRandom(&scratch_->random);
  modulators.entries.push_back(std::move(m));
}

// Each oscillator keeps a plain pointer to its predecessor. It stays valid when the vector grows,
// because the objects live on the heap, and loading removes oscillators only from the back.
void Voice::appendOscillator() {
  const Oscillator* previous = oscillators.empty() ? nullptr : oscillators.back().get();
  oscillators.push_back(std::make_unique<Oscillator>(scratch_, &modulators, previous));
}

void Voice::appendEffect(std::unique_ptr<VoiceEffect> e) {
  e->setModulators(&modulators);
  e->resizeBlock(blockSize);
  effects.push_back(std::move(e));
}

// Record: key low, key high, modulator count M, one type byte and the
// amplitude envelope (always, even for M = 0; the type byte is ignored),
// M - 1 typed modulators, oscillator count and untyped oscillators, effect
// count and typed effects.
void Voice::load(SynthStream& in) {
  keyLow = static_cast<std::uint8_t>(in.readUInt(1));
  keyHigh = static_cast<std::uint8_t>(in.readUInt(1));
  const int modulatorCount = static_cast<int>(in.readUInt(1));
  modulators.entries.resize(1);
  in.readUInt(1);
  modulators.entries[0]->load(in);
  while (in.ok() && static_cast<int>(modulators.entries.size()) < modulatorCount) {
    std::unique_ptr<Modulator> m = createModulator(static_cast<int>(in.readUInt(1)));
    if (!m) {
      in.fail("a voice names an unknown modulator type");
      return;
    }
    m->load(in);
    appendModulator(std::move(m));
  }

  const int oscillatorCount = static_cast<int>(in.readUInt(1));
  if (oscillatorCount < 1 || oscillatorCount > kMaxOscillators) {
    in.fail("a voice has no oscillator or more than 32");
    return;
  }
  while (static_cast<int>(oscillators.size()) > oscillatorCount) oscillators.pop_back();
  while (static_cast<int>(oscillators.size()) < oscillatorCount) appendOscillator();
  for (auto& o : oscillators) o->load(in);

  const int effectCount = static_cast<int>(in.readUInt(1));
  if (effectCount > kMaxVoiceEffects) {
    in.fail("a voice has more than 8 effects");
    return;
  }
  effects.clear();
  for (int i = 0; i < effectCount && in.ok(); ++i) {
    std::unique_ptr<VoiceEffect> e = createVoiceEffect(static_cast<int>(in.readUInt(1)));
    if (!e) {
      in.fail("a voice names an unknown effect type");
      return;
    }
    e->load(in);
    appendEffect(std::move(e));
  }
}

// The source must be a different voice, since the lists here are emptied before they are copied.
// Oscillators are rebuilt rather than cloned, so that they point to this voice's modulators and
// predecessors and not to the source's.
void Voice::copyParameters(const Voice& from) {
  keyLow = from.keyLow;
  keyHigh = from.keyHigh;
  modulators.entries.clear();
  for (const auto& m : from.modulators.entries) appendModulator(m->cloneParameters());
  oscillators.clear();
  for (const auto& o : from.oscillators) {
    appendOscillator();
    oscillators.back()->params = o->params;
  }
  effects.clear();
  for (const auto& e : from.effects) appendEffect(e->cloneParameters());
}

void Voice::event(int type, std::uint32_t value) {
  if (type == NoteOn || type == NoteOff) {
    const std::uint32_t note = noteOf(value);
    // Notes outside the key range change nothing; controller changes skip this test.
    if (note < keyLow || note > keyHigh) return;
    if (type == NoteOff) {
      // Only the note played last can release the voice: after 48 on, 50 on, 48 off, note 50 keeps
      // sounding.
      if (static_cast<std::int32_t>(note) != currentNote) return;
      // The voice stays active so that the envelope can fade; prepare ends it later.
      gate = false;
    } else {
      active = gate = true;
      currentNote = static_cast<std::int32_t>(note);
    }
  }
  for (auto& m : modulators.entries) m->event(type, value);
  for (auto& o : oscillators) o->event(type, value);
  for (auto& e : effects) e->event(type, value);
}

void Voice::render(float* out) {
  if (prepare()) renderPrepared(out);
}

bool Voice::prepare() {
  if (!active) return false;
  for (auto& m : modulators.entries) m->tick();
  // A level of zero ends the voice only after release. With the gate open, it may be an envelope
  // that has yet to rise.
  if (!gate && modulators.entries[0]->value == 0.0f) active = false;
  return active;
}

void Voice::renderPrepared(float* out) {
  const Modulator& amplitude = *modulators.entries[0];
  const int n = blockSize;
  const bool writeWraps = scratch_->sharedReaders || chainNeeds().readsWraps;
  float* a = scratch_->work1.data();
  float* b = scratch_->work2.data();
  oscillators[0]->render(n, a, writeWraps);
  for (std::size_t k = 1; k < oscillators.size(); ++k) {
    Oscillator& osc = *oscillators[k];
    osc.render(n, b, writeWraps);
    const float mb = osc.params.mixAmount, mc = 1.0f - mb;
    if (osc.params.mixMode == MixMode::Crossfade) {
      mixBlock<MixMode::Crossfade>(n, mb, mc, a, b);
    } else if (osc.params.mixMode == MixMode::Ring) {
      mixBlock<MixMode::Ring>(n, mb, mc, a, b);
    }
  }
  for (auto& e : effects) e->process(a);

  const float now = amplitude.value;
  dsp::AmplitudeStep<float> amp{now, (amplitude.next - now) / static_cast<float>(n), smoothedAmplitude};
  for (int j = 0; j < n; ++j) out[j] = out[j] + amp.next(a[j]);
  smoothedAmplitude = amp.smoothed;
}

// Walks the chain as the oscillators render it, by their waveforms'
// traits (synth_modes.h): each reads what the last writer before it left
// in the output buffer and in the wrap buffer. A waveform that writes no
// output passes the buffer on, so it reads it; a modulated phase-driven one
// reads the output as its FM and, when it follows wraps, the wraps.
// Modulation counts as possible whenever an FM amount or FM slot is set,
// so this holds for every block.
Voice::ChainNeeds Voice::chainNeeds() const {
  ChainNeeds needs{false, 0, false};
  bool outputWritten = false, wrapsWritten = false;
  for (std::size_t k = 0; k < oscillators.size(); ++k) {
    const Oscillator::Params& p = oscillators[k]->params;
    const WaveformTraits& wave = traitsOf(p.waveform);
    const bool mayModulate =
        k > 0 && (p.sync || p.fmAmount != 0.0f || p.slots[4].amount != 0.0f || p.slots[5].amount != 0.0f);
    const bool readsOutput = wave.writesWraps ? mayModulate : !wave.writesOutput;
    const bool follows = mayModulate && wave.writesWraps && (p.sync || wave.followsWraps);
    if (readsOutput && !outputWritten) needs.readsShared = true;
    if (follows && !wrapsWritten) needs.readsShared = true;
    needs.readsWraps = needs.readsWraps || follows;
    needs.steppedNoise += p.waveform == Waveform::SteppedNoise;
    outputWritten = outputWritten || wave.writesOutput;
    wrapsWritten = wrapsWritten || wave.writesWraps;
  }
  return needs;
}

// The work buffers are not sized here; the scratch must be resized to at least the same length, as
// the synth does.
void Voice::resizeBlock(int n) {
  blockSize = n;
  for (auto& e : effects) e->resizeBlock(n);
}
