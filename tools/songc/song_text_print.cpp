// Writing a SongModel as source text. Fields equal to the synthesizer's
// defaults are left out, floats are written in their shortest exact form,
// so parsing the text gives back the same model.
#include <charconv>
#include <cstdio>
#include <sstream>

#include "song_fields.h"
#include "song_text.h"

namespace songc {

namespace {

// to_chars ends its output with no null character, so the string is built from the start and end
// pointers. 0.1f comes out as "0.1", not as a longer decimal expansion.
std::string real(float v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

// Zero becomes two dots, so an unused pattern value stands out; 26 becomes "1a". The buffer has
// room for a byte's two digits and the null.
std::string hex(int v) {
  if (v == 0) return "..";
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02x", v);
  return buf;
}

// Collects "name=value" strings of a record's fields, in the block's order
// but for a record's mode or waveform (a choice), which leads the line.
class FieldWriter {
 public:
  // The trailing range parameters, here and in the methods below, are accepted and ignored. A
  // value outside its range is therefore still printed as it stands, not clamped or rejected.
  void u8(std::string_view name, std::uint8_t& f, long = 0, long = 255) { add(name, std::to_string(f)); }
  void u16(std::string_view name, std::uint16_t& f, long = 0) { add(name, std::to_string(f)); }
  void i8(std::string_view name, std::int8_t& f) { add(name, std::to_string(f)); }
  void real(std::string_view name, float& f, FieldRange) { add(name, songc::real(f)); }
  // A byte other than 0 or 1 keeps its number, for instance 7 gives "7", since "on" would lose it.
  void flag(std::string_view name, std::uint8_t& f, FlagBytes = FlagBytes::NonZero) {
    add(name, f == 0 ? "off" : f == 1 ? "on" : std::to_string(f));
  }
  template <typename Mode>
  void choice(std::string_view name, Mode& f, ModeNames names) {
    // A mode beyond the name table is written as its number, so an unknown value survives and
    // never indexes past the table.
    const std::size_t i = static_cast<std::size_t>(f);
    add(name, i < names.size() ? std::string(names[i]) : std::to_string(i), leads_++);
  }
  void note(std::string_view name, std::uint8_t& f) {
    // 0 and 255 are tested before noteName is asked, so 0 gives "0" rather than a padded or named
    // note.
    add(name, f == 0 || f == 255 ? std::to_string(f) : noteName(f));
  }
  void slot(std::string_view name, ModulationSlot& f) {
    add(name, std::to_string(f.source) + ":" + songc::real(f.amount));
  }
  const std::vector<std::string>& fields() const { return fields_; }

 private:
  // Inserts at position `at`, or appends when that is at or past the end, as the default npos is.
  // The first choice goes to 0 and the second to 1, so several choices keep their own order ahead
  // of the other fields.
  void add(std::string_view name, const std::string& value, std::size_t at = std::string::npos) {
    const std::string field = std::string(name) + "=" + value;
    fields_.insert(at < fields_.size() ? fields_.begin() + static_cast<std::ptrdiff_t>(at) : fields_.end(), field);
  }
  std::vector<std::string> fields_;
  std::size_t leads_ = 0;  // choices written so far, at the front
};

// The fields of record that differ from a default record of its type.
template <typename Record>
std::string changedFields(Record record) {
  // The record is a by-value copy because FieldWriter's methods take non-const references. The
  // comparison is on text, position by position, so visitFields must yield the same fields in the
  // same order whatever the values are. Each kept field brings its own leading space, and callers
  // append the result straight after a keyword; an empty result means nothing differs.
  Record fallback{};
  FieldWriter mine, defaults;
  visitFields(record, mine);
  visitFields(fallback, defaults);
  std::string out;
  for (std::size_t i = 0; i < mine.fields().size(); ++i)
    if (mine.fields()[i] != defaults.fields()[i]) out += " " + mine.fields()[i];
  return out;
}

void printVoice(std::ostream& out, const VoiceRecord& v) {
  if (std::string keys = changedFields(v); !keys.empty()) out << "    keys" << keys << "\n";
  // Unlike the keys line, a modulator's line is written even when all its fields are defaults: a
  // bare "env" still records that the modulator exists and where it stands in the order. The same
  // goes for oscillators and effects.
  for (const auto& m : v.modulators) {
    if (const auto* e = std::get_if<EnvelopeRecord>(&m)) out << "    env" << changedFields(*e) << "\n";
    else if (const auto* l = std::get_if<LfoRecord>(&m)) out << "    lfo" << changedFields(*l) << "\n";
    else out << "    ctl" << changedFields(std::get<ControllerRecord>(m)) << "\n";
  }
  for (const auto& o : v.oscillators) out << "    osc" << changedFields(o) << "\n";
  for (const auto& e : v.effects) {
    if (const auto* f = std::get_if<FilterRecord>(&e)) out << "    filter" << changedFields(*f) << "\n";
    else out << "    dist" << changedFields(std::get<DistortionRecord>(e)) << "\n";
  }
}

void printSynth(std::ostream& out, const SongModel& s) {
  for (int i = 0; i < kInstrumentCount; ++i) {
    const auto& in = s.instruments[i];
    // Skipping leaves gaps in the listing, which is why each heading carries the instrument's
    // number.
    if (in == InstrumentRecord{}) continue;
    out << "\ninstrument " << i << "\n";
    for (const auto& l : in.layers) {
      out << "  layer" << changedFields(l) << "\n";
      printVoice(out, l.voice);
    }
    if (in.insertEnabled) out << "  insert" << changedFields(in.insert) << "\n";
  }
  // Set once a mixer line has been written, so the blank line comes before the first one only, and
  // not at all when every mixer is at its defaults.
  bool mixerHeading = false;
  for (int i = 0; i < kInstrumentCount; ++i) {
    std::string fields = changedFields(s.mixer[i]);
    if (fields.empty()) continue;
    if (!mixerHeading) out << "\n";
    mixerHeading = true;
    out << "mixer " << i << fields << "\n";
  }
  for (int b = 0; b < kBusCount; ++b) {
    for (int k = 0; k < 3; ++k) {
      const auto& slot = s.buses[b].slots[k];
      // A slot holding neither a delay nor a chorus prints nothing; the written slot number keeps
      // the place of the ones that follow.
      if (const auto* d = std::get_if<DelayRecord>(&slot))
        out << "bus " << b << " slot " << k << " delay" << changedFields(*d) << "\n";
      else if (const auto* c = std::get_if<ChorusRecord>(&slot))
        out << "bus " << b << " slot " << k << " chorus" << changedFields(*c) << "\n";
    }
  }
}

std::string controller(const OrderEntry& e, int at) {
  char c[16];
  // The second value is dropped when it equals the first: 7, 64, 64 gives "7:64", while 7, 0, 127
  // gives "7:0>127". Three three-digit values need 12 characters with the null, within the 16.
  if (e[at + 2] == e[at + 1]) std::snprintf(c, sizeof c, "%d:%d", e[at], e[at + 1]);
  else std::snprintf(c, sizeof c, "%d:%d>%d", e[at], e[at + 1], e[at + 2]);
  return c;
}

void printTrack(std::ostream& out, const TrackRecord& t) {
  out << "\ntrack " << t.index << " length=" << t.entries.size() << "\n";
  for (std::size_t step = 0; step < t.entries.size(); ++step) {
    const auto& e = t.entries[step];
    // Empty steps are left out, even at the end, so only the length in the heading tells how many
    // there are.
    if (e == OrderEntry{}) continue;
    char head[32];
    // The second byte is shown signed: 254 prints as -2 and 0 as +0. The temporary string behind
    // c_str() lives until the call returns.
    std::snprintf(head, sizeof head, "  %02zu  %s %+d", step,
                  e[0] == 0 ? "-" : std::to_string(e[0]).c_str(), static_cast<std::int8_t>(e[1]));
    out << head;
    // The two controller groups are told apart by position alone. When only the second is in use,
    // the first is still written as "0:0", otherwise the second would stand in its place.
    bool hasB = e[5] != 0 || e[6] != 0 || e[7] != 0;
    if (e[2] != 0 || e[3] != 0 || e[4] != 0 || hasB) out << " " << controller(e, 2);
    if (hasB) out << " " << controller(e, 5);
    if (e[8] != 0) out << " r=" << int(e[8]);
    out << "\n";
  }
}

void printPattern(std::ostream& out, const PatternRecord& p) {
  out << "\npattern " << p.index << " rows=" << p.rows.size() << "\n";
  for (std::size_t r = 0; r < p.rows.size(); ++r) {
    const auto& row = p.rows[r];
    // Finds the last column in use. Empty cells after it are dropped, but those before it are
    // printed as dots, because a cell's column is known only by counting the bars. With nothing in
    // use, last ends at -1 and the row is skipped; the row number and the heading's row count
    // account for it.
    int last = kColumns - 1;
    while (last >= 0 && row[last] == PatternCell{}) --last;
    if (last < 0) continue;
    char head[32];
    std::snprintf(head, sizeof head, "  %02zu", r);
    out << head;
    for (int l = 0; l <= last; ++l) {
      const auto& c = row[l];
      if (l > 0) out << " |";
      // 0 and 255 have their own marks and must be caught before noteName, which treats them like
      // other numbers.
      std::string note = c.note == 0 ? "..." : c.note == 255 ? "===" : noteName(c.note);
      out << " " << note << " " << hex(c.velocity) << " " << hex(c.command) << " " << hex(c.value);
    }
    out << "\n";
  }
}

}  // namespace

std::string noteName(int note) {
  // Named notes are those whose shifted value n lies from 12 to 119, which keeps the octave to one
  // digit: 12 is semitone 0 of octave 1, 119 is semitone 11 of octave 9. Anything else becomes a
  // three-digit decimal, such as "005" if 5 falls outside, and the table is never indexed with a
  // negative remainder.
  if (note < 12 * 1 - kNoteNameOffset || note > 12 * 9 + 11 - kNoteNameOffset) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", note);
    return buf;
  }
  int n = note + kNoteNameOffset;
  return std::string(kSemitoneNames[n % 12]) + std::to_string(n / 12);
}

std::string printSource(const SongModel& s) {
  std::ostringstream out;
  SongModel fallback;
  // These three are written even at their default values. The int() casts make the stream print a
  // number where a byte-sized field would come out as a character.
  out << "song tempo=" << int(s.tempo) << " speed=" << int(s.speed) << " stepunits=" << int(s.stepUnits);
  if (s.version != fallback.version) out << " version=" << s.version;
  if (s.reserved != 0) out << " reserved=" << int(s.reserved);
  out << "\n";
  printSynth(out, s);
  for (const auto& t : s.tracks) printTrack(out, t);
  for (const auto& p : s.patterns) printPattern(out, p);
  return out.str();
}

}  // namespace songc
