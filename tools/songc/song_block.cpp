#include "song_block.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#include "music/synth_stream.h"  // notANumberReason

namespace songc {

namespace {

constexpr int kNarrowVersion = 258;  // one-byte track lengths and row counts

// The one-argument methods append a plain value; the overloads with a name are the visitor that
// visitFields calls. Names, ranges and mode names are ignored there, because the block knows a
// field only by its position.
class Writer {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  // Low byte first whatever the host's byte order: 0x1234 goes out as 34 12. u32 builds on this,
  // so its low half also comes first.
  void u16(std::uint16_t v) { u8(v & 0xFF); u8(v >> 8); }
  void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
  // The bits are copied, not converted, so a finite float reads back as exactly the same value.
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void magic(const char* m) { for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(m[i])); }
  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

  // A record's fields (visitFields), each as the block stores it.
  void u8(std::string_view, std::uint8_t& f, long = 0, long = 255) { u8(f); }
  void u16(std::string_view, std::uint16_t& f, long = 0) { u16(f); }
  void i8(std::string_view, std::int8_t& f) { u8(static_cast<std::uint8_t>(f)); }
  void real(std::string_view, float& f, FieldRange) { f32(f); }
  // The byte goes out as it stands, not reduced to 0 or 1, so an unusual flag value survives a
  // round trip.
  void flag(std::string_view, std::uint8_t& f, FlagBytes = FlagBytes::NonZero) { u8(f); }
  template <typename Mode>
  void choice(std::string_view, Mode& f, ModeNames) {
    u8(static_cast<std::uint8_t>(f));
  }
  void slot(std::string_view, ModulationSlot& s) { u8(s.source); f32(s.amount); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A unit's record, field by field (visitFields takes a record it may
// change, so it gets a copy).
template <typename Record>
void writeRecord(Writer& w, Record record) {
  visitFields(record, w);
}

// The same preceded by its type code, as the leaf units' records are.
template <typename Record>
void writeTypedRecord(Writer& w, UnitType type, const Record& record) {
  // The code must come before the fields: the reader needs it to choose which record to read next.
  w.u8(static_cast<std::uint8_t>(type));
  writeRecord(w, record);
}

void writeModulator(Writer& w, const ModulatorRecord& m) {
  if (const auto* e = std::get_if<EnvelopeRecord>(&m)) {
    writeTypedRecord(w, UnitEnvelope, *e);
  } else if (const auto* l = std::get_if<LfoRecord>(&m)) {
    writeTypedRecord(w, UnitLfo, *l);
  } else {
    writeTypedRecord(w, UnitControllerModulator, std::get<ControllerRecord>(m));
  }
}

// Every count is checked before it is narrowed to its byte; 256 modulators would otherwise be
// stored as 0 and the records behind them read as something else.
void writeVoice(Writer& w, const VoiceRecord& v) {
  // readVoice takes the first modulator for an envelope without looking at its type, so another
  // kind here would be read back with the wrong fields. The empty test comes first so that
  // modulators[0] exists.
  if (v.modulators.empty() || !std::holds_alternative<EnvelopeRecord>(v.modulators[0]))
    throw SongError(0, "a voice needs an envelope as its first modulator");
  if (v.oscillators.empty() || v.oscillators.size() > kMaxOscillators)
    throw SongError(0, "a voice has 1 to 32 oscillators");
  if (v.effects.size() > kMaxVoiceEffects) throw SongError(0, "a voice has at most 8 effects");
  if (v.modulators.size() > 255) throw SongError(0, "a voice has at most 255 modulators");
  w.u8(v.keyLow); w.u8(v.keyHigh);
  w.u8(static_cast<std::uint8_t>(v.modulators.size()));
  for (const auto& m : v.modulators) writeModulator(w, m);
  w.u8(static_cast<std::uint8_t>(v.oscillators.size()));
  for (const auto& o : v.oscillators) writeRecord(w, o);
  w.u8(static_cast<std::uint8_t>(v.effects.size()));
  for (const auto& e : v.effects) {
    if (const auto* f = std::get_if<FilterRecord>(&e)) {
      writeTypedRecord(w, UnitFilter, *f);
    } else {
      writeTypedRecord(w, UnitDistortion, std::get<DistortionRecord>(e));
    }
  }
}

// All polyphony bytes precede the first voice, hence the two loops. Two layers come out as 2,
// polyphony 0, polyphony 1, voice 0, voice 1, then the insert flag.
void writeInstrument(Writer& w, const InstrumentRecord& in) {
  if (in.layers.size() > 255) throw SongError(0, "an instrument has at most 255 layers");
  w.u8(static_cast<std::uint8_t>(in.layers.size()));
  for (const auto& l : in.layers) {
    if (l.polyphony == 0) throw SongError(0, "a layer needs at least one voice");
    w.u8(l.polyphony);
  }
  for (const auto& l : in.layers) writeVoice(w, l.voice);
  w.u8(in.insertEnabled ? 1 : 0);
  // The settings of a switched-off insert are not stored; reading the block back gives default
  // settings there.
  if (in.insertEnabled) writeRecord(w, in.insert);
}

// Bit s of the mask stands for slot s. A delay in slot 0 and a chorus in slot 2 give mask 5,
// followed by two typed records; an empty slot matches neither branch and writes nothing.
void writeBus(Writer& w, const BusRecord& bus) {
  std::uint8_t mask = 0;
  for (int s = 0; s < 3; ++s)
    if (!std::holds_alternative<std::monostate>(bus.slots[s])) mask |= 1 << s;
  w.u8(mask);
  for (const auto& slot : bus.slots) {
    if (const auto* d = std::get_if<DelayRecord>(&slot)) {
      writeTypedRecord(w, UnitDelay, *d);
    } else if (const auto* c = std::get_if<ChorusRecord>(&slot)) {
      writeTypedRecord(w, UnitChorus, *c);
    }
  }
}

// The casts drop high bits silently, so callers compare n with the limit for the same version
// first.
void writeLength(Writer& w, std::size_t n, bool narrow) {
  if (narrow) w.u8(static_cast<std::uint8_t>(n));
  else w.u16(static_cast<std::uint16_t>(n));
}

void writePatternSection(Writer& w, const SongModel& s) {
  const bool narrow = s.version == kNarrowVersion;
  const std::size_t maxLength = narrow ? 255 : 65535;
  if (s.tracks.size() > 255 || s.patterns.size() > 255)
    throw SongError(0, "at most 255 track and 255 pattern records");
  w.magic("VURT");
  w.u16(s.version);
  w.u8(static_cast<std::uint8_t>(s.tracks.size()));
  w.u8(static_cast<std::uint8_t>(s.patterns.size()));
  w.u8(s.reserved); w.u8(s.tempo); w.u8(s.speed); w.u8(s.stepUnits);
  for (const auto& t : s.tracks) {
    if (t.entries.size() > maxLength) throw SongError(0, "track longer than its length field");
    w.u8(static_cast<std::uint8_t>(t.index));
    writeLength(w, t.entries.size(), narrow);
    for (const auto& e : t.entries) {
      // Nine bytes need nine mask bits, hence 16 bits. A step with only its pattern byte set to 5
      // becomes mask 0x0001 and the byte 05, three bytes in all; an empty step costs just the
      // mask.
      std::uint16_t mask = 0;
      for (int b = 0; b < kOrderEntryBytes; ++b)
        if (e[b] != 0) mask |= 1 << b;
      w.u16(mask);
      for (int b = 0; b < kOrderEntryBytes; ++b)
        if (e[b] != 0) w.u8(e[b]);
    }
  }
  for (const auto& p : s.patterns) {
    if (p.rows.size() > maxLength) throw SongError(0, "pattern longer than its row field");
    w.u8(static_cast<std::uint8_t>(p.index));
    writeLength(w, p.rows.size(), narrow);
    for (const auto& row : p.rows) {
      // A cell is left out only when all four of its bytes are 0; otherwise all four are written.
      // Cells in columns 0 and 3 give mask 0x9, and the row takes 4 + 8 = 12 bytes.
      std::uint32_t mask = 0;
      for (int l = 0; l < kColumns; ++l)
        if (!(row[l] == PatternCell{})) mask |= 1u << l;
      w.u32(mask);
      for (int l = 0; l < kColumns; ++l) {
        if (!(mask & (1u << l))) continue;
        w.u8(row[l].note); w.u8(row[l].velocity); w.u8(row[l].command); w.u8(row[l].value);
      }
    }
  }
}

// A cursor over the caller's bytes, which it does not own and which must outlive it. pos_ moves
// only after need() has passed, so it never exceeds size_.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t u8() {
    need(1);
    return data_[pos_++];
  }
  // The low byte is read in a statement of its own because the two sides of | have no fixed order
  // of evaluation; in one expression the bytes could be swapped.
  std::uint16_t u16() { std::uint16_t lo = u8(); return static_cast<std::uint16_t>(lo | u8() << 8); }
  std::uint32_t u32() { std::uint32_t lo = u16(); return lo | static_cast<std::uint32_t>(u16()) << 16; }
  // A number that is not one would give a source no compiler takes, and
  // sound that is not sound: refused, as the loader refuses it.
  float f32() {
    // Taken before the read, so the message gives the offset of the float's first byte.
    const std::size_t at = pos_;
    const float v = std::bit_cast<float>(u32());
    if (!std::isfinite(v)) throw SongError(0, notANumberReason(at, v));
    return v;
  }
  // Steps over the four bytes whether they match or not; the callers throw on a mismatch.
  bool magic(const char* m) {
    need(4);
    bool same = std::memcmp(data_ + pos_, m, 4) == 0;
    pos_ += 4;
    return same;
  }
  std::size_t tell() const { return pos_; }

  // A record's fields (visitFields), each as the block stores it.
  void u8(std::string_view, std::uint8_t& f, long = 0, long = 255) { f = u8(); }
  void u16(std::string_view, std::uint16_t& f, long = 0) { f = u16(); }
  void i8(std::string_view, std::int8_t& f) { f = static_cast<std::int8_t>(u8()); }
  // The range is not checked here: a block may hold a finite value that the text parser would
  // refuse.
  void real(std::string_view, float& f, FieldRange) { f = f32(); }
  void flag(std::string_view, std::uint8_t& f, FlagBytes = FlagBytes::NonZero) { f = u8(); }
  template <typename Mode>
  void choice(std::string_view, Mode& f, ModeNames) {
    // A byte that matches no named mode is kept as its number, and the source text can spell it as
    // a number too.
    f = static_cast<Mode>(u8());
  }
  void slot(std::string_view, ModulationSlot& s) { s.source = u8(); s.amount = f32(); }

 private:
  void need(std::size_t n) {
    // Compares by subtraction, which cannot wrap since pos_ is at most size_; pos_ + n could
    // overflow for a huge n.
    if (size_ - pos_ < n) throw SongError(0, "block ends at byte " + std::to_string(size_) + " inside a record");
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

template <typename Record>
Record readRecord(Reader& r) {
  Record record;
  visitFields(record, r);
  return record;
}

ModulatorRecord readModulator(Reader& r) {
  std::uint8_t type = r.u8();
  switch (type) {
    case UnitEnvelope: return readRecord<EnvelopeRecord>(r);
    case UnitLfo: return readRecord<LfoRecord>(r);
    case UnitControllerModulator: return readRecord<ControllerRecord>(r);
    default: throw SongError(0, "unknown modulator type " + std::to_string(type));
  }
}

VoiceRecord readVoice(Reader& r) {
  VoiceRecord v;
  v.keyLow = r.u8(); v.keyHigh = r.u8();
  int modulators = r.u8();
  r.u8();  // the first modulator is always an envelope, whatever its type byte says
  // Read before the loop, which starts at 1, so a count of 0 and a count of 1 both yield this
  // single envelope.
  v.modulators = {readRecord<EnvelopeRecord>(r)};
  for (int i = 1; i < modulators; ++i) v.modulators.push_back(readModulator(r));
  int oscillators = r.u8();
  if (oscillators < 1 || oscillators > kMaxOscillators)
    throw SongError(0, "oscillator count " + std::to_string(oscillators) + " outside 1..32");
  v.oscillators.assign(oscillators, OscillatorRecord{});
  for (auto& o : v.oscillators) visitFields(o, r);
  int effects = r.u8();
  if (effects > kMaxVoiceEffects) throw SongError(0, "effect count " + std::to_string(effects) + " above 8");
  // A new VoiceRecord starts with a default filter, which would otherwise stay in front of the
  // effects read here.
  v.effects.clear();
  for (int i = 0; i < effects; ++i) {
    std::uint8_t type = r.u8();
    if (type == UnitFilter) {
      v.effects.push_back(readRecord<FilterRecord>(r));
    } else if (type == UnitDistortion) {
      v.effects.push_back(readRecord<DistortionRecord>(r));
    } else {
      // An unknown type cannot be skipped, since nothing in the block tells how long its record
      // is.
      throw SongError(0, "unknown voice effect type " + std::to_string(type));
    }
  }
  return v;
}

InstrumentRecord readInstrument(Reader& r) {
  InstrumentRecord in;
  // Replaces the default layer; a count of 0 leaves the instrument without layers.
  in.layers.assign(r.u8(), LayerRecord{});
  for (auto& l : in.layers) {
    l.polyphony = r.u8();
    if (l.polyphony == 0) throw SongError(0, "layer with polyphony 0");
  }
  for (auto& l : in.layers) l.voice = readVoice(r);
  in.insertEnabled = r.u8() != 0;
  if (in.insertEnabled) in.insert = readRecord<DistortionRecord>(r);
  return in;
}

// A clear mask bit has no bytes in the block, and its slot stays monostate.
BusRecord readBus(Reader& r) {
  BusRecord bus;
  std::uint8_t mask = r.u8();
  for (int s = 0; s < 3; ++s) {
    if (!(mask & (1 << s))) continue;
    std::uint8_t type = r.u8();
    if (type == UnitDelay) {
      bus.slots[s] = readRecord<DelayRecord>(r);
    } else if (type == UnitChorus) {
      bus.slots[s] = readRecord<ChorusRecord>(r);
    } else {
      throw SongError(0, "unknown bus effect type " + std::to_string(type));
    }
  }
  return bus;
}

std::size_t readLength(Reader& r, bool narrow) { return narrow ? r.u8() : r.u16(); }

// Records of the pattern section overwrite an earlier record of the same
// track or pattern only where their masks have bits set, as the loader does.
template <typename Record>
Record& recordFor(std::vector<Record>& list, int index) {
  // Returns the existing record for a repeated index, or appends an empty one. The reference holds
  // only until the next append, so callers finish with one record before asking for another.
  for (auto& rec : list)
    if (rec.index == index) return rec;
  list.push_back(Record{});
  list.back().index = index;
  return list.back();
}

void readPatternSection(Reader& r, SongModel& s) {
  if (!r.magic("VURT")) throw SongError(0, "pattern section does not start with VURT");
  s.version = r.u16();
  const bool narrow = s.version == kNarrowVersion;
  int tracks = r.u8();
  int patterns = r.u8();
  s.reserved = r.u8(); s.tempo = r.u8(); s.speed = r.u8(); s.stepUnits = r.u8();
  for (int t = 0; t < tracks; ++t) {
    int index = r.u8();
    if (index >= kTrackCount) throw SongError(0, "track index " + std::to_string(index) + " beyond 15");
    auto& track = recordFor(s.tracks, index);
    std::size_t length = readLength(r, narrow);
    // Grows but never shrinks: after a record of 64 steps, a second one of 32 for the same track
    // leaves steps 32 to 63 as they were.
    if (track.entries.size() < length) track.entries.resize(length, OrderEntry{});
    for (std::size_t i = 0; i < length; ++i) {
      std::uint16_t mask = r.u16();
      for (int b = 0; b < kOrderEntryBytes; ++b)
        if (mask & (1 << b)) track.entries[i][b] = r.u8();
    }
  }
  for (int p = 0; p < patterns; ++p) {
    int index = r.u8();
    // The index is one byte, so 255 is the only value this can refuse.
    if (index >= kPatternSlots) throw SongError(0, "pattern index 255 beyond 254");
    auto& pattern = recordFor(s.patterns, index);
    std::size_t rows = readLength(r, narrow);
    if (pattern.rows.size() < rows) pattern.rows.resize(rows, PatternRow{});
    for (std::size_t i = 0; i < rows; ++i) {
      std::uint32_t mask = r.u32();
      for (int l = 0; l < kColumns; ++l) {
        if (!(mask & (1u << l))) continue;
        auto& cell = pattern.rows[i][l];
        // A set bit replaces all four bytes of the cell, zeros included, unlike order entries,
        // where each byte has a bit of its own.
        cell.note = r.u8(); cell.velocity = r.u8(); cell.command = r.u8(); cell.value = r.u8();
      }
    }
  }
}

}  // namespace

// Instruments, mixer records and buses are written without counts, since the model's arrays have
// fixed sizes. If a check throws, sections is left untouched.
std::vector<std::uint8_t> writeBlock(const SongModel& song, BlockSections* sections) {
  Writer w;
  w.magic("+SNT");
  for (const auto& in : song.instruments) writeInstrument(w, in);
  for (const auto& m : song.mixer) writeRecord(w, m);
  for (const auto& b : song.buses) writeBus(w, b);
  w.magic("-SNT");
  std::size_t synthBytes = w.size();
  writePatternSection(w, song);
  if (sections) *sections = {synthBytes, w.size() - synthBytes};
  // bytes() returns a reference, so without the move the whole block would be copied.
  return std::move(w.bytes());
}

SongModel readBlock(const std::uint8_t* data, std::size_t size, BlockSections* sections) {
  Reader r(data, size);
  SongModel s;
  if (!r.magic("+SNT")) throw SongError(0, "block does not start with +SNT");
  for (auto& in : s.instruments) in = readInstrument(r);
  for (auto& m : s.mixer) visitFields(m, r);
  for (auto& b : s.buses) b = readBus(r);
  // This also catches a synth section whose records took a wrong number of bytes, before the
  // pattern section is read from the wrong place.
  if (!r.magic("-SNT")) throw SongError(0, "synth section does not end with -SNT");
  std::size_t synthBytes = r.tell();
  readPatternSection(r, s);
  // tell() is never beyond size, so the difference in the message cannot wrap.
  if (r.tell() != size)
    throw SongError(0, std::to_string(size - r.tell()) + " bytes left after the pattern section");
  if (sections) *sections = {synthBytes, size - synthBytes};
  return s;
}

}  // namespace songc
