// Reading song source text into a SongModel. Every fault names its line.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "music/synth_cost.h"
#include "song_fields.h"
#include "song_text.h"

namespace songc {

namespace {

constexpr int kNoteOff = 255;
// Used for a track without length= and for a pattern without rows=.
constexpr int kDefaultLength = 64;
// The most that a two-byte length field in the block can hold.
constexpr std::size_t kMaxTrackLength = 65535;
constexpr std::size_t kMaxNarrowLength = 64;
constexpr std::uint16_t kNarrowVersion = 258;

// Marked noreturn so that functions with a result, such as noteNumber, can end in a call to it.
[[noreturn]] void fail(int line, const std::string& message) { throw SongError(line, message); }

// A token as a message shows it: at most kShownChars characters, the rest
// cut to "...", and every byte outside printable ASCII as \xNN, so that any
// file given as source (a binary one, a very long line) gives one readable
// message.
constexpr std::size_t kShownChars = 60;

// The length is tested before each piece is added, so an escape is never cut in half. 61 plain
// letters give the first 60 and then "...". The loop takes unsigned chars, so bytes from 0x80 up
// compare and print as positive numbers.
std::string shown(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    // Five chars: the longest piece, such as \xff, has four, plus the closing zero.
    char piece[5] = {static_cast<char>(c), 0};
    if (c < 0x20 || c >= 0x7F) std::snprintf(piece, sizeof piece, "\\x%02x", c);
    if (out.size() + std::strlen(piece) > kShownChars) return out + "...";
    out += piece;
  }
  return out;
}

std::string quoted(std::string_view s) {
  std::string out(1, '\'');
  out += shown(s);
  out += '\'';
  return out;
}

// No line of the format holds more words (a row of 16 cells holds 80), so
// a longer one is refused before its words take any memory.
constexpr std::size_t kMaxWords = 100;

using Tokens = std::vector<std::string_view>;

// The words of a line, as views into it.
Tokens tokenize(int line, std::string_view text) {
  // The words point into the text, which must outlive them. start is npos between words, and that
  // is also how a '#' opening a comment is told from one inside a word.
  Tokens tokens;
  std::size_t start = std::string_view::npos;
  // Closes the word that ends just before `end`. With no word open it does nothing, so runs of
  // blanks produce no empty words.
  auto flush = [&](std::size_t end) {
    if (start == std::string_view::npos) return;
    if (tokens.size() == kMaxWords) fail(line, "more than " + std::to_string(kMaxWords) + " words on one line");
    tokens.push_back(text.substr(start, end - start));
    start = std::string_view::npos;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '#' && start == std::string_view::npos) break;  // a comment; C#4 keeps its sharp
    // Counting '\r' as a blank lets files with CRLF line ends parse the same.
    if (c == ' ' || c == '\t' || c == '\r') {
      flush(i);
    } else if (c == '|') {
      // A bar is a word of its own even without blanks around it: "80|C-4" gives "80", "|" and
      // "C-4".
      flush(i);
      start = i;
      flush(i + 1);
    } else if (start == std::string_view::npos) {
      start = i;
    }
  }
  // Closes a word that reaches the end of the line; after a comment none is open.
  flush(text.size());
  return tokens;
}

// from_chars takes no leading '+', so it is removed first. The number must use up the whole token:
// "12x", a lone "+" and a value too large for long all fail.
bool parseWhole(std::string_view s, long& out) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// Both ends are included. Callers rely on this check when they cast the result to a narrower type.
long wholeIn(int line, std::string_view s, long lo, long hi, std::string_view what) {
  long v = 0;
  if (!parseWhole(s, v) || v < lo || v > hi)
    fail(line, std::string(what) + " " + quoted(s) + " is not a whole number " +
                   std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

// A range end as the messages and docs/soundtrack.md write it.
std::string rangeEnd(float v) {
  char buf[32];
  // Without a precision, to_chars gives the shortest text that reads back as the same float, so
  // 0.1f shows as 0.1.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

float realIn(int line, std::string_view s, std::string_view what, FieldRange range) {
  float v = 0;
  std::string_view body = s;
  if (!body.empty() && body[0] == '+') body.remove_prefix(1);
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  // from_chars also accepts words such as "inf" and "nan", which is why finiteness is tested as
  // well as the syntax.
  if (ec != std::errc() || end != body.data() + body.size() || body.empty() || !std::isfinite(v))
    fail(line, std::string(what) + " " + quoted(s) + " is not a number");
  if (!(v >= range.lo && v <= range.hi))
    fail(line, std::string(what) + " " + shown(s) + " is outside " + rangeEnd(range.lo) + ".." +
                   rangeEnd(range.hi));
  return v;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexByte(int line, std::string_view s, std::string_view what) {
  // ".." and "00" mean the same and leave no trace of which was written.
  if (s == "..") return 0;
  // Two digits and nothing else: from_chars alone would take a sign ("-1").
  if (s.size() != 2 || !isHexDigit(s[0]) || !isHexDigit(s[1]))
    fail(line, std::string(what) + " " + quoted(s) + " is not two hex digits or ..");
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v, 16);
  return v;
}

// Note names: letter, '-' or '#', octave digit; or a three-digit number.
int noteNumber(int line, std::string_view s, bool allowEnds) {
  // Key ranges may use 0 and 255. Pattern cells may not: there these are spelled "..." and "===",
  // which rowLine handles before it calls this.
  const int lo = allowEnds ? 0 : 1;
  const int hi = allowEnds ? 255 : 254;
  // Note names start with a letter, so a leading digit means a number: "060" is note 60.
  if (s.size() == 3 && s[0] >= '0' && s[0] <= '9') {
    long v = 0;
    if (!parseWhole(s, v)) fail(line, "note " + quoted(s) + " is not a note");
    if (v < lo || v > hi) fail(line, "note " + shown(s) + " out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int>(v);
  }
  if (s.size() == 3 && s[2] >= '0' && s[2] <= '9') {
    for (int semitone = 0; semitone < 12; ++semitone) {
      if (s.substr(0, 2) != kSemitoneNames[semitone]) continue;
      // C-4 is 12 * 4 + 0 - 6 = 42 and A-4 is 48 + 9 - 6 = 51. C-0 to F-0 come out below 0 and are
      // refused; G-0 is 1.
      int n = 12 * (s[2] - '0') + semitone - kNoteNameOffset;
      if (n < lo || n > hi) fail(line, "note " + shown(s) + " out of range (G-0 to B-9)");
      return n;
    }
  }
  // Key ranges also take numbers of other lengths, such as "0" or "60".
  if (allowEnds) {
    long v = 0;
    if (parseWhole(s, v) && v >= 0 && v <= 255) return static_cast<int>(v);
  }
  fail(line, "note " + quoted(s) + " is not a note (C-4, C#4, a number 001-254, ... or ===)");
}

// Reads the "name=value" tokens of one line into a record's fields.
class FieldReader {
 public:
  // `first` skips the keyword and any positional words. Each visitor method then takes its value
  // out of the map, a field not given keeps what the record already held, and finish() reports
  // what is left.
  FieldReader(int line, std::string what, const Tokens& tokens, std::size_t first)
      : line_(line), what_(std::move(what)) {
    for (std::size_t i = first; i < tokens.size(); ++i) {
      auto eq = tokens[i].find('=');
      if (eq == std::string_view::npos || eq == 0 || eq + 1 == tokens[i].size())
        fail(line, "expected name=value, found " + quoted(tokens[i]));
      std::string name(tokens[i].substr(0, eq));
      // emplace does not replace an existing entry and reports that in `second`, which is how a
      // repeated field is noticed.
      if (!values_.emplace(name, tokens[i].substr(eq + 1)).second)
        fail(line, "field " + quoted(name) + " given twice");
    }
  }

  // `lo` and `hi` narrow the whole numbers a field takes (a tempo of 0 has
  // no ticks).
  void u8(std::string_view name, std::uint8_t& f, long lo = 0, long hi = 255) { whole(name, f, lo, hi); }
  void u16(std::string_view name, std::uint16_t& f, long lo = 0) { whole(name, f, lo, 65535); }
  void i8(std::string_view name, std::int8_t& f) { whole(name, f, -128, 127); }
  void real(std::string_view name, float& f, FieldRange range) {
    if (auto v = take(name)) f = realIn(line_, *v, field(name), range);
  }
  // Besides on and off, any byte can be given as a number and is kept as it is, so flags other
  // than 0 and 1 can be spelled.
  void flag(std::string_view name, std::uint8_t& f, FlagBytes = FlagBytes::NonZero) {
    auto v = take(name);
    if (!v) return;
    if (*v == "on") f = 1;
    else if (*v == "off") f = 0;
    else f = static_cast<std::uint8_t>(wholeIn(line_, *v, 0, 255, field(name)));
  }
  template <typename Mode>
  void choice(std::string_view name, Mode& f, ModeNames names) {
    auto v = take(name);
    if (!v) return;
    // The position in the list is the mode's value: the second name gives 1. Names are tried
    // before numbers.
    for (std::size_t i = 0; i < names.size(); ++i)
      if (*v == names[i]) { f = static_cast<Mode>(i); return; }
    long n = 0;
    if (!parseWhole(*v, n) || n < 0 || n > 255) {
      std::string known;
      for (auto choiceName : names) known += (known.empty() ? "" : ", ") + std::string(choiceName);
      fail(line_, field(name) + " " + quoted(*v) + " is not one of " + known + " or a number");
    }
    f = static_cast<Mode>(n);
  }
  void note(std::string_view name, std::uint8_t& f) {
    // Passes true because a key range may end at 0 or 255.
    if (auto v = take(name)) f = static_cast<std::uint8_t>(noteNumber(line_, *v, true));
  }
  void slot(std::string_view name, ModulationSlot& f) {
    auto v = take(name);
    if (!v) return;
    auto colon = v->find(':');
    if (colon == std::string::npos) fail(line_, field(name) + " " + quoted(*v) + " is not SOURCE:AMOUNT");
    // The value is split at its first colon: a source byte before it, an amount after it. Both
    // halves must be present.
    f.source = static_cast<std::uint8_t>(wholeIn(line_, v->substr(0, colon), 0, 255, field(name) + " source"));
    f.amount = realIn(line_, v->substr(colon + 1), field(name) + " amount", kSlotAmountRange);
  }

  // Any field the record does not have is a fault in the source.
  void finish() const {
    if (!values_.empty()) fail(line_, "unknown field " + quoted(values_.begin()->first) + " for " + what_);
  }

 private:
  template <typename T>
  void whole(std::string_view name, T& f, long lo, long hi) {
    // The cast loses nothing as long as lo..hi lies within T, as it does in the calls above.
    if (auto v = take(name)) f = static_cast<T>(wholeIn(line_, *v, lo, hi, field(name)));
  }
  std::optional<std::string> take(std::string_view name) {
    auto it = values_.find(std::string(name));
    if (it == values_.end()) return std::nullopt;
    // Copied before the erase, which destroys the stored string.
    std::string v = it->second;
    values_.erase(it);
    return v;
  }
  std::string field(std::string_view name) const { return what_ + " " + std::string(name); }

  int line_;
  std::string what_;
  // The fields given on the line and not yet taken.
  std::map<std::string, std::string> values_;
};

// `record` supplies the values of fields that are left out: the record's defaults, or an existing
// record when only some of its fields are to change.
template <typename Record>
Record readRecord(int line, const std::string& what, const Tokens& tokens,
                  std::size_t first, Record record = {}) {
  FieldReader reader(line, what, tokens, first);
  visitFields(record, reader);
  reader.finish();
  return record;
}

// Reads one text, line by line. Most lines depend on earlier ones: context_ says what numbered
// lines, layers and inserts belong to, and layerLine_ whether a layer is open. run() does not
// reset this state, so each text needs a new Parser.
class Parser {
 public:
  SongModel run(std::string_view text) {
    // A byte order mark, as some editors write one, is no part of the song.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    int number = 0;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      ++number;
      const Tokens tokens = tokenize(number, text.substr(0, end));
      if (!tokens.empty()) handle(number, tokens);
      // The last line may lack its newline; then end is npos and the rest of the text is dropped,
      // which ends the loop.
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    // No later line closes the last layer, so it is done here, before validate() counts its
    // voices.
    closeLayer();
    validate();
    return song_;
  }

 private:
  // song, mixer and bus lines go back to None, so a layer or insert after them needs a new
  // instrument line.
  enum class Context { None, Instrument, Track, Pattern };

  void handle(int line, const Tokens& t) {
    const std::string_view key = t[0];
    if (key == "song") return song(line, t);
    if (key == "instrument") return instrument(line, t);
    if (key == "layer") return layer(line, t);
    if (key == "keys") return keys(line, t);
    // The empty record only selects the template's type; its values are not used.
    if (key == "env") return modulator(line, t, EnvelopeRecord{});
    if (key == "lfo") return modulator(line, t, LfoRecord{});
    if (key == "ctl") return modulator(line, t, ControllerRecord{});
    if (key == "osc") return layerAt(line, "osc").voice.oscillators.push_back(readRecord<OscillatorRecord>(line, "osc", t, 1));
    if (key == "filter") return layerAt(line, "filter").voice.effects.push_back(readRecord<FilterRecord>(line, "filter", t, 1));
    if (key == "dist") return layerAt(line, "dist").voice.effects.push_back(readRecord<DistortionRecord>(line, "dist", t, 1));
    if (key == "insert") return insert(line, t);
    if (key == "mixer") return mixer(line, t);
    if (key == "bus") return bus(line, t);
    if (key == "track") return track(line, t);
    if (key == "pattern") return pattern(line, t);
    // What a number means depends on the context: an order step in a track, a row in a pattern.
    if (key[0] >= '0' && key[0] <= '9') {
      if (context_ == Context::Track) return orderLine(line, t);
      if (context_ == Context::Pattern) return rowLine(line, t);
      fail(line, "a numbered line belongs to a track or a pattern");
    }
    fail(line, "unknown line " + quoted(key));
  }

  void enter(Context c) {
    // The old layer is closed before anything else changes, because closeLayer() reaches it
    // through current_, which instrument() is about to move on.
    closeLayer();
    context_ = c;
  }

  // Fields left out keep their present values. The version may come after the tracks, since
  // validate() looks at it only at the end.
  void song(int line, const Tokens& t) {
    enter(Context::None);
    FieldReader reader(line, "song", t, 1);
    reader.u8("tempo", song_.tempo, 1);
    reader.u8("speed", song_.speed);
    reader.u8("stepunits", song_.stepUnits, 1);
    reader.u16("version", song_.version);
    reader.u8("reserved", song_.reserved);
    reader.finish();
  }

  int indexArg(int line, const Tokens& t, std::size_t at, long hi, const char* what) {
    if (t.size() <= at) fail(line, std::string(what) + " needs a number");
    return static_cast<int>(wholeIn(line, t[at], 0, hi, what));
  }

  void instrument(int line, const Tokens& t) {
    enter(Context::Instrument);
    int i = indexArg(line, t, 1, kInstrumentCount - 1, "instrument");
    if (t.size() > 2) fail(line, "instrument takes only its number");
    if (instrumentSeen_[i]) fail(line, "instrument " + std::to_string(i) + " given twice");
    instrumentSeen_[i] = true;
    instrumentLines_[i] = line;
    // The instruments are in a fixed array inside song_, so this pointer stays valid while layers
    // are added.
    current_ = &song_.instruments[i];
    // Drops the default layer, so only layers the source lists remain. An instrument the source
    // never mentions keeps its default layer.
    current_->layers.clear();
  }

  void layer(int line, const Tokens& t) {
    if (context_ != Context::Instrument) fail(line, "layer outside an instrument");
    // Must come before the push_back, because closeLayer() checks layers.back().
    closeLayer();
    if (current_->layers.size() == 255) fail(line, "an instrument has at most 255 layers");
    LayerRecord l = readRecord<LayerRecord>(line, "layer", t, 1);
    // The default envelope, oscillator and filter are removed so that listed ones do not add to
    // them. closeLayer() puts back only a missing envelope; a layer without filter or dist lines
    // has no effects.
    l.voice.modulators.clear();
    l.voice.oscillators.clear();
    l.voice.effects.clear();
    current_->layers.push_back(l);
    layerLine_ = line;
  }

  // An open layer implies that current_ is set and has at least one layer, so back() is valid. The
  // reference holds until the next layer is added.
  LayerRecord& layerAt(int line, const char* what) {
    if (layerLine_ == 0) fail(line, std::string(what) + " outside a layer");
    return current_->layers.back();
  }

  void keys(int line, const Tokens& t) {
    auto& voice = layerAt(line, "keys").voice;
    // Starts from the voice as it is, so modulators, oscillators and effects listed before the
    // keys line are kept.
    voice = readRecord<VoiceRecord>(line, "keys", t, 1, voice);
  }

  template <typename Record>
  void modulator(int line, const Tokens& t, Record) {
    auto& mods = layerAt(line, std::string(t[0]).c_str()).voice.modulators;
    // Entry 0 is the amplitude envelope, and writeBlock refuses a voice without one there.
    // Catching it here lets the message name the line.
    if (mods.empty() && !std::is_same_v<Record, EnvelopeRecord>)
      fail(line, "the first modulator of a layer is its amplitude envelope (env)");
    if (mods.size() == 255) fail(line, "a voice has at most 255 modulators");
    mods.push_back(readRecord<Record>(line, std::string(t[0]), t, 1));
  }

  // Belongs to the instrument, not to a layer: it may stand before or after the layers and leaves
  // an open layer open.
  void insert(int line, const Tokens& t) {
    if (context_ != Context::Instrument) fail(line, "insert outside an instrument");
    current_->insertEnabled = true;
    current_->insert = readRecord<DistortionRecord>(line, "insert", t, 1);
  }

  void mixer(int line, const Tokens& t) {
    enter(Context::None);
    int i = indexArg(line, t, 1, kInstrumentCount - 1, "mixer");
    song_.mixer[i] = readRecord<MixerRecord>(line, "mixer", t, 2);
  }

  // bus N slot K delay|chorus fields...
  void bus(int line, const Tokens& t) {
    enter(Context::None);
    int b = indexArg(line, t, 1, kBusCount - 1, "bus");
    // Five words are the least: bus, its number, slot, the slot's number and the kind of effect.
    if (t.size() < 5 || t[2] != "slot") fail(line, "expected: bus N slot K delay|chorus fields...");
    int s = indexArg(line, t, 3, 2, "slot");
    auto& slot = song_.buses[b].slots[s];
    // Slots start empty, so a filled one was set by an earlier line.
    if (!std::holds_alternative<std::monostate>(slot))
      fail(line, "bus " + std::to_string(b) + " slot " + std::to_string(s) + " given twice");
    if (t[4] == "delay") {
      auto d = readRecord<DelayRecord>(line, "delay", t, 5);
      // It is the sum that counts, checked for each side on its own.
      if (d.left.delay + d.left.distance > kDelayReach || d.right.delay + d.right.distance > kDelayReach)
        fail(line, "delay plus distance exceeds the 128 blocks of the delay ring");
      slot = d;
    } else if (t[4] == "chorus") {
      slot = readRecord<ChorusRecord>(line, "chorus", t, 5);
    } else {
      fail(line, "unknown bus effect " + quoted(t[4]) + " (delay or chorus)");
    }
  }

  void track(int line, const Tokens& t) {
    enter(Context::Track);
    int i = indexArg(line, t, 1, kTrackCount - 1, "track");
    for (const auto& tr : song_.tracks)
      if (tr.index == i) fail(line, "track " + std::to_string(i) + " given twice");
    std::uint16_t length = kDefaultLength;
    FieldReader reader(line, "track", t, 2);
    reader.u16("length", length);
    reader.finish();
    // Steps the source does not list stay all zero. The length is not held against the version
    // here, as a later song line may still change it.
    song_.tracks.push_back({i, std::vector<OrderEntry>(length, OrderEntry{})});
    // Kept in step with song_.tracks, so that validate() can name the line of a track that is too
    // long.
    trackLines_.push_back(line);
    numbersSeen_.assign(length, false);
  }

  // The step or row number that opens a numbered line: below the length of
  // the track or pattern it belongs to (`beyond` names that length) and not
  // given before.
  std::size_t lineNumber(int line, std::string_view token, const char* what, const std::string& beyond) {
    // Numbers may come in any order and leave gaps. The first check keeps `at` from being
    // negative, the next keeps it inside numbersSeen_.
    const long at = wholeIn(line, token, 0, 65535, what);
    if (at >= static_cast<long>(numbersSeen_.size()))
      fail(line, std::string(what) + " " + shown(token) + " beyond " + beyond);
    if (numbersSeen_[at]) fail(line, std::string(what) + " " + shown(token) + " given twice");
    numbersSeen_[at] = true;
    return static_cast<std::size_t>(at);
  }

  // STEP PATTERN TRANSPOSE [CTL:START>END | CTL:VALUE]... [r=BYTE]
  void orderLine(int line, const Tokens& t) {
    auto& track = song_.tracks.back();
    const std::size_t step =
        lineNumber(line, t[0], "step", "the track's length " + std::to_string(track.entries.size()));
    if (t.size() < 3) fail(line, "an order step needs a pattern (or -) and a transpose");
    // Built apart from the track and stored only once the whole line has been read.
    OrderEntry e{};
    // "-" and 0 give the same byte.
    e[0] = t[1] == "-" ? 0 : static_cast<std::uint8_t>(wholeIn(line, t[1], 0, kPatternSlots - 1, "pattern"));
    // Negative values are stored as two's complement: -1 becomes 255.
    e[1] = static_cast<std::uint8_t>(wholeIn(line, t[2], -128, 127, "transpose"));
    int controllers = 0;
    for (std::size_t i = 3; i < t.size(); ++i) {
      // The reserved byte may stand anywhere after the transpose and does not count as a
      // controller.
      if (t[i].rfind("r=", 0) == 0) {
        e[8] = static_cast<std::uint8_t>(wholeIn(line, t[i].substr(2), 0, 255, "reserved byte"));
        continue;
      }
      if (controllers == 2) fail(line, "an order step sets at most two controllers");
      auto colon = t[i].find(':');
      if (colon == std::string_view::npos) fail(line, "controller " + quoted(t[i]) + " is not CTL:START>END or CTL:VALUE");
      const std::string_view range = t[i].substr(colon + 1);
      auto arrow = range.find('>');
      const std::string_view start = range.substr(0, arrow);
      // Without an arrow the value is held: "7:64" gives start and end 64, while "7:0>127" runs
      // from 0 to 127.
      const std::string_view end = arrow == std::string_view::npos ? start : range.substr(arrow + 1);
      // The first controller fills bytes 2 to 4, the second 5 to 7; byte 8 is the reserved one.
      std::size_t at = 2 + 3 * controllers++;
      e[at] = static_cast<std::uint8_t>(wholeIn(line, t[i].substr(0, colon), 0, 255, "controller"));
      e[at + 1] = static_cast<std::uint8_t>(wholeIn(line, start, 0, 255, "controller start"));
      e[at + 2] = static_cast<std::uint8_t>(wholeIn(line, end, 0, 255, "controller end"));
    }
    track.entries[step] = e;
  }

  void pattern(int line, const Tokens& t) {
    enter(Context::Pattern);
    int i = indexArg(line, t, 1, kPatternSlots - 1, "pattern");
    for (const auto& p : song_.patterns)
      if (p.index == i) fail(line, "pattern " + std::to_string(i) + " given twice");
    std::uint16_t rows = kDefaultLength;
    FieldReader reader(line, "pattern", t, 2);
    reader.u16("rows", rows);
    reader.finish();
    // Unlike a track's length, this limit is the same for every version, so it can be checked at
    // once.
    if (rows > kMaxPatternRows)
      fail(line, "pattern longer than 64 rows (" + std::to_string(rows) + ")");
    song_.patterns.push_back({i, std::vector<PatternRow>(rows, PatternRow{})});
    numbersSeen_.assign(rows, false);
  }

  // ROW cell | cell | ...; a cell is NOTE VELOCITY COMMAND VALUE or empty.
  void rowLine(int line, const Tokens& t) {
    auto& pattern = song_.patterns.back();
    const std::size_t row =
        lineNumber(line, t[0], "row", "the pattern's " + std::to_string(pattern.rows.size()) + " rows");
    // Starts with one cell, and each bar opens the next, so a cell's position is its column. "0 |
    // C-4 80 .. .." leaves column 0 empty and fills column 1. A bar after a sixteenth cell opens a
    // seventeenth and is refused.
    std::vector<Tokens> cells(1);
    for (std::size_t i = 1; i < t.size(); ++i) {
      if (t[i] == "|") cells.emplace_back();
      else cells.back().push_back(t[i]);
    }
    if (cells.size() > kColumns) fail(line, "a row has at most 16 columns");
    for (std::size_t l = 0; l < cells.size(); ++l) {
      const auto& c = cells[l];
      if (c.empty()) continue;
      if (c.size() != 4) fail(line, "column " + std::to_string(l) + " needs note, velocity, command and value");
      PatternCell& cell = pattern.rows[row][l];
      if (c[0] == "...") cell.note = 0;
      else if (c[0] == "===") cell.note = kNoteOff;
      else cell.note = static_cast<std::uint8_t>(noteNumber(line, c[0], false));
      cell.velocity = static_cast<std::uint8_t>(hexByte(line, c[1], "velocity"));
      cell.command = static_cast<std::uint8_t>(hexByte(line, c[2], "command"));
      cell.value = static_cast<std::uint8_t>(hexByte(line, c[3], "value"));
    }
  }

  // Checks a layer as a whole, which is possible only once its last line is known; faults
  // therefore name the line that opened it. With no layer open it does nothing, so it can be
  // called freely.
  void closeLayer() {
    if (layerLine_ == 0) return;
    auto& voice = current_->layers.back().voice;
    // A layer without modulator lines gets the default amplitude envelope.
    if (voice.modulators.empty()) voice.modulators.push_back(EnvelopeRecord{});
    if (voice.oscillators.empty()) fail(layerLine_, "a layer needs at least one osc");
    if (voice.oscillators.size() > kMaxOscillators) fail(layerLine_, "a layer has at most 32 oscillators");
    if (voice.effects.size() > kMaxVoiceEffects) fail(layerLine_, "a layer has at most 8 effects");
    layerLine_ = 0;
  }

  // Holds the checks that need the whole song: the memory of all voices together, and track
  // lengths against the final version.
  void validate() {
    checkVoiceMemory();
    const bool narrow = song_.version == kNarrowVersion;
    const std::size_t limit = narrow ? kMaxNarrowLength : kMaxTrackLength;
    for (std::size_t i = 0; i < song_.tracks.size(); ++i)
      if (song_.tracks[i].entries.size() > limit)
        fail(trackLines_[i], "track longer than the " + std::to_string(limit) +
                                 " order steps a version " + std::to_string(song_.version) + " song holds");
  }

  // The voices of all instruments must keep within the synth's memory
  // budget, which the loader holds a block to as well; the fault names the
  // instrument that takes them past it.
  void checkVoiceMemory() const {
    // The loop goes on after the budget is passed, so the message gives the whole song's total
    // while passedAt keeps the first instrument over it. Default layers of instruments not in the
    // source count too.
    std::uint64_t total = 0;
    int passedAt = -1;
    for (int i = 0; i < kInstrumentCount; ++i) {
      for (const LayerRecord& l : song_.instruments[i].layers)
        total += synth_cost::layerBytes(l.polyphony, l.voice.modulators.size(), l.voice.oscillators.size(),
                                        l.voice.effects.size());
      if (passedAt < 0 && total > synth_cost::kBudgetBytes) passedAt = i;
    }
    if (passedAt < 0) return;
    fail(std::max(instrumentLines_[passedAt], 1),
         "the voices would take " + std::to_string(synth_cost::toMiB(total)) + " MiB, more than the " +
             std::to_string(synth_cost::toMiB(synth_cost::kBudgetBytes)) + " MiB a song may use (instrument " +
             std::to_string(passedAt) + " passes it)");
  }

  SongModel song_;
  Context context_ = Context::None;
  std::array<bool, kInstrumentCount> instrumentSeen_{};
  std::array<int, kInstrumentCount> instrumentLines_{};
  // Points into song_.instruments; null until the first instrument line.
  InstrumentRecord* current_ = nullptr;
  // The line that opened the current layer, or 0 when none is open.
  int layerLine_ = 0;
  // One entry for each of song_.tracks, in the same order.
  std::vector<int> trackLines_;
  // The steps of the current track or the rows of the current pattern
  // given so far; its size is the track's length or the pattern's rows.
  std::vector<bool> numbersSeen_;
};

}  // namespace

// The words point into text only during this call; the model returned holds no views of it.
SongModel parseSource(const std::string& text) { return Parser().run(text); }

}  // namespace songc
