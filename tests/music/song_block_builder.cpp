/*
 * Turns the test records into the bytes that loadSong() reads. buildBlock() passes one BlockWriter
 * through the synth section and then the pattern section, and the helpers append their fields to
 * it in turn. Numbers are little-endian and unpadded, and no field is labelled, so the order of
 * the write calls is the format itself. Values aren't checked, which lets tests build blocks the
 * loader must refuse.
 */
#include "music/song_block_builder.h"

namespace {

// Joins several lambdas into one visitor, so std::visit picks the one for the record held. A
// variant alternative without a lambda fails to compile.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// Writes 12 bytes without a type byte; the caller puts that in front, since a voice's first
// envelope may carry any type.
void writeEnv(BlockWriter& w, const EnvRec& e) {
  w.u8(e.attack), w.u8(e.decay), w.u8(e.release);
  w.f32(e.sustain), w.f32(e.velocityAmount), w.u8(e.hold);
}

// Five bytes per slot and no count: the reader has to know that oscillators have 6 slots and
// filters 3.
void writeSlots(BlockWriter& w, const SlotRec* slots, int n) {
  for (int i = 0; i < n; ++i) w.u8(slots[i].source), w.f32(slots[i].amount);
}

// The leading type byte tells the reader which body follows. BadTypeRec writes that byte alone.
void writeModulator(BlockWriter& w, const ModRec& m) {
  std::visit(Overload{
                 [&](const EnvRec& e) { w.u8(1), writeEnv(w, e); },
                 [&](const LfoRec& l) {
                   w.u8(2), w.u8(l.waveform), w.u8(l.reservedFlag), w.f32(l.offset);
                   w.u8(l.fadeIn), w.u8(l.retrigger), w.f32(l.reservedLevel), w.u16(l.period);
                 },
                 [&](const CtrlRec& c) { w.u8(3), w.f32(c.smoothing), w.u8(c.controller); },
                 [&](const BadTypeRec& b) { w.u8(b.type); },
             },
             m);
}

void writeOscillator(BlockWriter& w, const OscRec& o) {
  w.f32(o.detune), w.f32(o.shape), w.u8(o.ratio), w.u8(static_cast<std::uint8_t>(o.transpose));
  w.f32(o.glide), w.u8(o.waveform), w.u8(o.sync), w.u8(o.mixMode);
  w.f32(o.mixAmount), w.f32(o.fmAmount);
  writeSlots(w, o.slots.data(), 6);
}

// No type byte here, because an instrument's insert uses the same record behind a mere flag.
void writeDistortion(BlockWriter& w, const DistRec& d) { w.f32(d.gain), w.f32(d.level), w.u8(d.mode); }

void writeEffect(BlockWriter& w, const EffectRec& e) {
  std::visit(Overload{
                 [&](const FilterRec& f) {
                   w.u8(5), w.u8(f.mode), w.f32(f.cutoff), w.f32(f.resonance), w.f32(f.inputGain);
                   writeSlots(w, f.slots.data(), 3);
                 },
                 [&](const DistRec& d) { w.u8(6), writeDistortion(w, d); },
                 [&](const BadTypeRec& b) { w.u8(b.type); },
             },
             e);
}

void writeVoice(BlockWriter& w, const VoiceRec& v) {
  w.u8(v.keyLow), w.u8(v.keyHigh);
  // The count includes the envelope, so two extra modulators give 3. An override changes only this
  // byte, not the records that follow.
  w.u8(v.modulatorCount.value_or(static_cast<std::uint8_t>(1 + v.modulators.size())));
  w.u8(v.firstModulatorType), writeEnv(w, v.envelope);
  for (const ModRec& m : v.modulators) writeModulator(w, m);
  w.u8(static_cast<std::uint32_t>(v.oscillators.size()));
  for (const OscRec& o : v.oscillators) writeOscillator(w, o);
  w.u8(static_cast<std::uint32_t>(v.effects.size()));
  for (const EffectRec& e : v.effects) writeEffect(w, e);
}

void writeBusEffect(BlockWriter& w, const BusEffectRec& e) {
  std::visit(Overload{
                 [&](const DelayRec& d) {
                   w.u8(7), w.u8(d.leftDelay), w.u8(d.leftDistance), w.f32(d.leftWet), w.f32(d.leftFeedback);
                   w.u8(d.rightDelay), w.u8(d.rightDistance), w.f32(d.rightWet), w.f32(d.rightFeedback);
                   w.f32(d.dry);
                 },
                 [&](const ChorusRec& c) {
                   w.u8(8), w.f32(c.rate), w.f32(c.depth), w.f32(c.spread), w.f32(c.feedback);
                   w.f32(c.wet), w.f32(c.dry), w.u8(c.interpolate);
                 },
             },
             e);
}

}  // namespace

void writeSynthSection(BlockWriter& w, const TestSynth& s) {
  w.text("+SNT");
  for (const InstrumentRec& inst : s.instruments) {
    w.u8(static_cast<std::uint32_t>(inst.layers.size()));
    // All polyphonies come before the first voice. Each layer has a single voice record, whatever
    // its polyphony.
    for (const LayerRec& l : inst.layers) w.u8(l.polyphony);
    for (const LayerRec& l : inst.layers) writeVoice(w, l.voice);
    w.u8(inst.insert ? 1 : 0);
    if (inst.insert) writeDistortion(w, *inst.insert);
  }
  for (const MixRec& m : s.mixer) {
    w.f32(m.volume), w.f32(m.pan);
    for (float send : m.sends) w.f32(send);
  }
  for (const BusRec& b : s.buses) {
    // Bit i stands for slot i, and empty slots write nothing: a chorus in slot 2 alone gives mask
    // 4 and one record.
    std::uint32_t mask = 0;
    for (int i = 0; i < 3; ++i) mask |= b.slots[i] ? 1u << i : 0u;
    w.u8(mask);
    for (const auto& slot : b.slots) {
      if (slot) writeBusEffect(w, *slot);
    }
  }
  w.text(s.closingMagic);
}

void writePatternSection(BlockWriter& w, const TestPatterns& p) {
  const bool byteLengths = p.version == 258;
  // Version 258 has one-byte lengths, so a length above 255 would wrap there.
  auto length = [&](std::uint32_t n) { byteLengths ? w.u8(n) : w.u16(n); };
  w.text(p.magic);
  w.u16(p.version);
  w.u8(static_cast<std::uint32_t>(p.tracks.size())), w.u8(static_cast<std::uint32_t>(p.patterns.size()));
  w.u8(p.reserved), w.u8(p.tempo), w.u8(p.speed), w.u8(p.stepUnits);
  for (const TrackRec& t : p.tracks) {
    w.u8(t.index);
    length(static_cast<std::uint32_t>(t.entries.size()));
    for (const EntryRec& e : t.entries) {
      const std::uint8_t bytes[8] = {e.pattern, e.transpose, e.controllerA, e.aStart,
                                     e.aEnd, e.controllerB, e.bStart, e.bEnd};
      // Bits follow the order of the array. Pattern 5 with transpose 0xF4 gives mask 3 and the
      // bytes 05 F4. A field set to 0 can't be told from one left out.
      std::uint32_t mask = 0;
      for (int b = 0; b < 8; ++b) mask |= bytes[b] ? 1u << b : 0u;
      w.u16(mask);
      for (int b = 0; b < 8; ++b) {
        if (bytes[b]) w.u8(bytes[b]);
      }
    }
  }
  for (const PatternRec& pat : p.patterns) {
    w.u8(pat.index);
    length(pat.rows);
    for (int r = 0; r < pat.rows; ++r) {
      // Gathering the row first puts cells out in column order, however the test lists them. Of
      // two cells at one place the last wins. Columns must be below 16, the size of this array.
      CellRec row[16] = {};
      std::uint32_t mask = 0;
      for (const auto& [cellRow, cell] : pat.cells) {
        if (cellRow != r) continue;
        row[cell.column] = cell;
        mask |= 1u << cell.column;
      }
      w.u32(mask);
      for (int l = 0; l < 16; ++l) {
        // A present cell writes all four bytes, zeros included; unlike order entries, the mask
        // works per cell.
        if (mask & (1u << l)) w.u8(row[l].note), w.u8(row[l].velocity), w.u8(row[l].command), w.u8(row[l].value);
      }
    }
  }
}

std::vector<std::uint8_t> buildBlock(const TestSynth& synth, const TestPatterns& patterns) {
  BlockWriter w;
  writeSynthSection(w, synth);
  writePatternSection(w, patterns);
  return w.bytes;
}
