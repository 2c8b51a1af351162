#include "music/song_loader.h"

#include "music/synth.h"
#include "music/synth_stream.h"

namespace {

constexpr std::uint32_t kPatternMagic = 'V' | 'U' << 8 | 'R' << 16 | 'T' << 24;
// The first layout stored lengths and row counts in one byte and did not
// resize the tables.
constexpr std::uint32_t kByteLengthVersion = 258;
constexpr int kEntryBytes = 9;
constexpr int kCellBytes = 4;

std::uint32_t readLength(SynthStream& in, std::uint32_t version) {
  return in.readUInt(version == kByteLengthVersion ? 1 : 2);
}

// Track record: index, length, then per entry a 16-bit mask and one byte
// for each set bit 0..8, stored in that byte of the entry.
void readTrack(SynthStream& in, Song& song, std::uint32_t version, std::uint32_t& longest) {
  const std::uint32_t index = in.readUInt(1);
  const std::uint32_t length = readLength(in, version);
  if (!in.ok()) return;
  if (index >= Song::kTracks) return in.fail("a track record names a track beyond 15");
  Track& track = song.tracks[index];
  track.length = static_cast<std::uint16_t>(length);
  // The old layout keeps its table; it still has to hold `length` entries.
  if (version != kByteLengthVersion || track.entries.size() < length) track.entries.resize(length);
  if (length > longest) longest = length;
  for (std::uint32_t e = 0; e < length && in.ok(); ++e) {
    const std::uint32_t mask = in.readUInt(2);
    auto* bytes = reinterpret_cast<std::uint8_t*>(&track.entries[e]);
    for (int b = 0; b < kEntryBytes; ++b) {
      if (mask & (1u << b)) bytes[b] = static_cast<std::uint8_t>(in.readUInt(1));
    }
    if (track.entries[e].pattern >= Song::kPatterns) {
      return in.fail("an order entry names pattern 255, beyond the pattern table");
    }
  }
}

// Pattern record: index, row count, then per row a 32-bit mask and four
// bytes (note, velocity, command, value) for each set bit 0..15.
void readPattern(SynthStream& in, Song& song, std::uint32_t version) {
  const std::uint32_t index = in.readUInt(1);
  const std::uint32_t rows = readLength(in, version);
  if (!in.ok()) return;
  if (index >= Song::kPatterns) return in.fail("a pattern record names pattern 255");
  Pattern& pattern = song.patterns[index];
  pattern.rows = static_cast<std::uint16_t>(rows);
  if (version != kByteLengthVersion || pattern.cells.size() < rows) pattern.cells.resize(rows);
  for (std::uint32_t r = 0; r < rows && in.ok(); ++r) {
    const std::uint32_t mask = in.readUInt(4);
    for (int l = 0; l < Pattern::kColumns; ++l) {
      if (!(mask & (1u << l))) continue;
      PatternCell& cell = pattern.cells[r][l];
      cell.note = static_cast<std::uint8_t>(in.readUInt(1));
      cell.velocity = static_cast<std::uint8_t>(in.readUInt(1));
      cell.command = static_cast<std::uint8_t>(in.readUInt(1));
      cell.value = static_cast<std::uint8_t>(in.readUInt(1));
    }
  }
  static_assert(sizeof(PatternCell) == kCellBytes);
}

}  // namespace

SongLoad loadSong(Synth& synth, const std::uint8_t* block, std::size_t size) {
  SongLoad result;
  SynthStream in(block, size);
  synth.load(in);
  result.synthBytes = in.tell();
  if (!in.ok()) {
    result.error = in.error();
    return result;
  }

  // The pattern section follows without a gap.
  if (in.readUInt(4) != kPatternMagic || !in.ok()) {
    result.error = "the pattern section does not start with \"VURT\"";
    return result;
  }
  const std::uint32_t version = in.readUInt(2);
  const std::uint32_t trackRecords = in.readUInt(1);
  const std::uint32_t patternRecords = in.readUInt(1);
  auto song = std::make_unique<Song>();
  song->reserved = static_cast<std::uint8_t>(in.readUInt(1));
  song->tempo = static_cast<std::uint8_t>(in.readUInt(1));
  song->speed = static_cast<std::uint8_t>(in.readUInt(1));
  song->stepUnits = static_cast<std::uint8_t>(in.readUInt(1));
  song->ticksPerStep = static_cast<std::uint16_t>(song->stepUnits * 16);
  if (in.ok() && song->tempo == 0) in.fail("the song has tempo 0");
  if (in.ok() && song->stepUnits == 0) in.fail("the song has no ticks per order step");

  std::uint32_t longest = 0;
  for (std::uint32_t t = 0; t < trackRecords && in.ok(); ++t) readTrack(in, *song, version, longest);
  for (Track& track : song->tracks) {
    if (track.length >= longest) continue;
    if (track.entries.size() < longest) track.entries.resize(longest);
    for (std::uint32_t e = track.length; e < longest; ++e) track.entries[e] = OrderEntry{};
    track.length = static_cast<std::uint16_t>(longest);
  }
  for (std::uint32_t p = 0; p < patternRecords && in.ok(); ++p) readPattern(in, *song, version);

  result.totalBytes = in.tell();
  if (!in.ok()) {
    result.error = in.error();
    return result;
  }
  result.song = std::move(song);
  return result;
}
