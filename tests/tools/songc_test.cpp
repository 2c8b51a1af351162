// The song compiler: source fragments and the bytes they become, faults in
// the source with their line numbers, and the decompiler's round trip.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "song_block.h"
#include "song_text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Both ends of the synth section carry a marker of this size. The helpers below find their slices
// by the order marker, 16 instrument records, mixer, one byte or more for each of three buses,
// marker, and after that the pattern section. A change of the format that moves or resizes one of
// these parts moves the slices too.
constexpr std::size_t kMagic = 4;
// Holds for an instrument the source leaves out. One that is named but given no layer takes 2
// bytes instead, as the case "an instrument without layers" shows.
constexpr std::size_t kDefaultInstrument = 105;  // one layer of a default voice
// 16 entries of five 4-byte floats, 320 bytes in all. One entry is therefore 20 bytes, the figure
// used below to step back to entry 15.
constexpr std::size_t kMixer = 16 * 5 * 4;

// Hex digits in pairs, spaces only for grouping: "2c01 00" is 2c 01 00.
Bytes hexBytes(const std::string& hex) {
  // Spaces go first and pairs are formed afterwards, so the expected bytes can be grouped by field
  // at will: "01 f4" and "01f4" give the same two bytes.
  std::string digits;
  for (char c : hex)
    if (c != ' ') digits += c;
  Bytes out;
  // The bound i + 1 keeps substr on whole pairs, so an odd last digit is dropped without a word. A
  // pair that does not start with a hex digit makes stoul throw.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// Runs the whole path from text to model to block. A caller that needs to cut the block passes
// sections and gets the size of the synth part back; the others compare whole blocks.
Bytes compile(const std::string& source, songc::BlockSections* sections = nullptr) {
  return songc::writeBlock(songc::parseSource(source), sections);
}

// The record of instrument 0, when instruments 1-15 and the buses are defaults.
Bytes instrumentZero(const std::string& source) {
  songc::BlockSections s;
  Bytes block = compile(source, &s);
  // The record has no length of its own to read, so it is what remains once all the known parts
  // are taken off: 4 + 15 * 105 + 320 + 3 + 4 = 1906 bytes. The 3 is one zero byte for each bus
  // without slots. A synth section of 1908 bytes thus leaves the 2 bytes of an instrument without
  // layers.
  const std::size_t length = s.synthBytes - kMagic - 15 * kDefaultInstrument - kMixer - 3 - kMagic;
  return Bytes(block.begin() + kMagic, block.begin() + kMagic + length);
}

// Mixer entry 15 and the bus records, when every instrument is a default one.
Bytes lastMixerAndBuses(const std::string& source) {
  songc::BlockSections s;
  Bytes block = compile(source, &s);
  // With 16 default instruments the entry starts at 4 + 1680 + 320 - 20 = 1984. The slice has a
  // fixed start and an open end, because a bus record grows with its slots; it stops just before
  // the closing marker.
  const std::size_t mixer15 = kMagic + 16 * kDefaultInstrument + kMixer - 20;
  return Bytes(block.begin() + mixer15, block.begin() + s.synthBytes - kMagic);
}

// Needs no assumption about the instruments, since the compiler itself reports where the synth
// section ends.
Bytes patternSection(const std::string& source) {
  songc::BlockSections s;
  Bytes block = compile(source, &s);
  return Bytes(block.begin() + s.synthBytes, block.end());
}

// The section function compiles the source and cuts out the part under test, so bytes lists that
// part alone. Which source is allowed depends on the function: the two synth helpers count on
// defaults everywhere else.
struct FragmentCase {
  const char* name;
  Bytes (*section)(const std::string&);
  const char* source;
  const char* bytes;
};

// Numbers of more than one byte are little-endian: period=300 is 2c01, 0.5 is 0000003f, and
// transpose=-12 is the signed byte f4. A pattern row starts with a 32-bit mask of its filled
// columns, so columns 0, 1 and 3 give 0b000000, and only those cells follow. The two versions
// differ in width: track length and row count take two bytes in version 259 (0200 for 2) and one
// in version 258 (01 for 1).
const FragmentCase kFragments[] = {
    {"voice with keys, envelope, pulse and pitch slot", instrumentZero,
     "instrument 0\n"
     "  layer voices=2\n"
     "    keys low=C-4 high=B-4\n"
     "    env attack=0 decay=4 sustain=0.5 hold=off\n"
     "    osc wave=pulse ratio=1 transpose=-12 pitch1=1:0.5\n",
     "01 02  2a 35 01  01 00 04 02 0000003f 0000803f 00"
     "  01  00000000 0000003f 01 f4 00000000 01 00 00 0000803f 00000000"
     "      00 00000000 00 00000000 01 0000003f 00 00000000 00 00000000 00 00000000"
     "  00  00"},
    {"modulators, filter, distortion and insert", instrumentZero,
     "instrument 0\n"
     "  layer voices=1\n"
     "    env\n"
     "    lfo wave=randstep period=300 fadein=0 retrigger=off\n"
     "    ctl controller=7 smoothing=0.5\n"
     "    osc wave=none mixmode=ring sync=2\n"
     "    filter mode=bandpass cutoff=0.25 resonance=0 gain=1 sweep=1:2 add=255:0 scale=3:-1\n"
     "    dist mode=sine gain=2 level=0.5\n"
     "  insert mode=soft gain=4\n",
     "01 01  00 ff 03  01 01 08 02 cdcccc3d 0000803f 01"
     "  02 04 01 00000000 00 00 00000000 2c01  03 0000003f 07"
     "  01  00000000 0000003f 02 00 00000000 02 02 01 0000803f 00000000"
     "      00 00000000 00 00000000 00 00000000 00 00000000 00 00000000 00 00000000"
     "  02  05 02 0000803e 00000000 0000803f 01 00000040 ff 00000000 03 000080bf"
     "      06 00000040 0000003f 02"
     "  01 00008040 0000803f 01"},
    {"an instrument without layers", instrumentZero, "instrument 0\n", "00 00"},
    {"mixer and bus slots", lastMixerAndBuses,
     "mixer 15 volume=0.5 pan=0 send2=0.25\n"
     "bus 0 slot 2 delay ldelay=64 rfb=0.75 dry=0\n"
     "bus 1 slot 0 chorus rate=0.5 interpolate=2\n"
     "bus 1 slot 1 delay\n",
     "0000003f 00000000 00000000 00000000 0000803e"
     "  04  07 40 20 0000003f 0000003f 10 20 0000003f 0000403f 00000000"
     "  03  08 0000003f cdcccc3e 0000803f cdcccc3d 000080bf 00000000 02"
     "      07 20 20 0000003f 0000003f 10 20 0000003f 0000003f 0000003f"
     "  00"},
    {"pattern section, version 259", patternSection,
     "song tempo=125 speed=8 stepunits=16\n"
     "track 2 length=2\n"
     "  01 5 -12 7:0>255\n"
     "pattern 5 rows=2\n"
     "  01 ... .. .. .. | C-4 80 ff 10\n",
     "56 55 52 54  03 01  01 01 00 7d 08 10"
     "  02 0200  0000  1700 05 f4 07 ff"
     "  05 0200  00000000  02000000 2a 80 ff 10"},
    {"pattern section, version 258, controller B and reserved byte", patternSection,
     "song tempo=100 speed=6 stepunits=8 version=258 reserved=3\n"
     "track 0 length=1\n"
     "  00 - +0 0:0 9:20 r=7\n"
     "pattern 0 rows=1\n"
     "  00 === .. .. .. | 001 ff 09 14 | | 254 .. .. ..\n",
     "56 55 52 54  02 01  01 01 03 64 06 08"
     "  00 01  e001 09 14 14 07"
     "  00 01  0b000000 ff 00 00 00  01 ff 09 14  fe 00 00 00"},
};

TEST(SongCompiler, FragmentsBecomeTheirBytes) {
  for (const auto& c : kFragments) {
    // Puts the case's name on a failure, which otherwise would show only two lists of bytes.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.section(c.source), hexBytes(c.bytes));
  }
}

// The sources are std::string and not literals, because some are built by code, such as
// crowdedSource. The message may be a part of the full text; the line must match exactly.
struct FaultCase {
  const char* name;
  std::string source;
  int line;
  std::string message;
};

// Instruments of 255 layers of 255 one-oscillator voices; 16 of them take
// the voices past their memory budget.
std::string crowdedSource(int instruments) {
  std::string text;
  for (int i = 0; i < instruments; ++i) {
    text += "instrument " + std::to_string(i) + "\n";
    for (int l = 0; l < 255; ++l) text += "  layer voices=255\n    osc\n";
  }
  return text;
}

const FaultCase kFaults[] = {
    {"unknown field", "instrument 0\n  layer\n    osc wave=tri cutof=3\n", 3, "unknown field 'cutof' for osc"},
    {"unknown waveform", "instrument 0\n  layer\n    osc wave=saw\n", 3, "osc wave 'saw' is not one of"},
    {"note below the lowest", "pattern 1\n  00 C-0 80 .. ..\n", 2, "note C-0 out of range"},
    {"note number 255 in a cell", "pattern 1\n  00 255 80 .. ..\n", 2, "note 255 out of range"},
    {"pattern longer than 64 rows", "\n\npattern 1 rows=65\n", 3, "pattern longer than 64 rows"},
    {"row past the pattern", "pattern 1 rows=4\n  04 C-4 80 .. ..\n", 2, "row 04 beyond the pattern's 4 rows"},
    {"cell missing a field", "pattern 1\n  00 C-4 80 ..\n", 2, "column 0 needs note, velocity, command and value"},
    {"seventeen columns", "pattern 1\n  00 | | | | | | | | | | | | | | | | C-4 80 .. ..\n", 2, "at most 16 columns"},
    {"track longer than a version 258 song holds", "song version=258\n\ntrack 0 length=65\n", 3,
     "track longer than the 64 order steps"},
    {"track longer than its length field", "track 0 length=65536\n", 1, "not a whole number 0..65535"},
    {"order step past the track", "track 0 length=8\n  08 1 +0\n", 2, "step 08 beyond the track's length 8"},
    {"track index past the tables", "track 16\n", 1, "track '16' is not a whole number 0..15"},
    {"first modulator not an envelope", "instrument 0\n  layer\n    lfo\n", 3, "amplitude envelope"},
    {"layer without oscillator", "instrument 0\n  layer\n    env\ninstrument 1\n", 2, "at least one osc"},
    {"delay ring overrun", "bus 2 slot 0 delay ldelay=100 ldist=29\n", 1, "exceeds the 128 blocks"},
    {"osc outside a layer", "instrument 0\n  osc\n", 2, "osc outside a layer"},
    {"unknown line", "song tempo=125\ninstrumnet 0\n", 2, "unknown line 'instrumnet'"},
    // What the loader refuses: no ticks, an Lfo without a period, a layer
    // without voices.
    {"tempo 0", "song tempo=0\n", 1, "song tempo '0' is not a whole number 1..255"},
    {"no ticks per order step", "song stepunits=0\n", 1, "song stepunits '0' is not a whole number 1..255"},
    {"Lfo period 0", "instrument 0\n  layer\n    env\n    lfo period=0\n", 4,
     "lfo period '0' is not a whole number 1..65535"},
    {"layer without voices", "instrument 0\n  layer voices=0\n", 2, "layer voices '0' is not a whole number 1..255"},
    // What leaves the synthesizer's stable range.
    {"delay feedback of 1", "bus 0 slot 1 delay rfb=1\n", 1, "delay rfb 1 is outside -0.99..0.99"},
    {"huge delay feedback", "bus 0 slot 1 delay lfb=1e10\n", 1, "delay lfb 1e10 is outside -0.99..0.99"},
    {"huge resonance", "instrument 0\n  layer\n    osc\n    filter resonance=1e10\n", 4,
     "filter resonance 1e10 is outside -0.4..0.99"},
    {"huge sustain", "instrument 0\n  layer\n    env sustain=3e38\n", 3, "env sustain 3e38 is outside 0..1"},
    {"huge chorus depth", "bus 1 slot 0 chorus rate=0.015 depth=1e10\n", 1, "chorus depth 1e10 is outside 0..2"},
    {"huge chorus feedback", "bus 1 slot 0 chorus feedback=1e10\n", 1, "chorus feedback 1e10 is outside -0.99..0.99"},
    {"slot amount past 16", "instrument 0\n  layer\n    osc pitch1=1:17\n", 3, "osc pitch1 amount 17 is outside -16..16"},
    {"delay longer than the ring", "bus 0 slot 1 delay ldelay=129 ldist=0\n", 1, "delay ldelay '129' is not a whole number 0..128"},
    // Hex cells are two digits: a sign is no digit.
    {"signed velocity", "pattern 1\n  00 C-4 -1 .. ..\n", 2, "velocity '-1' is not two hex digits or .."},
    {"signed command", "pattern 1\n  00 C-4 80 -f ..\n", 2, "command '-f' is not two hex digits or .."},
    {"signed zero value", "pattern 1\n  00 C-4 80 .. -0\n", 2, "value '-0' is not two hex digits or .."},
    {"plus value", "pattern 1\n  00 C-4 80 .. +1\n", 2, "value '+1' is not two hex digits or .."},
    // No line of the format has a hundred words: refused before they take memory.
    {"a line of many words", "\nsong" + std::string(2000, ' ') + [] {
       std::string words;
       for (int i = 0; i < 150; ++i) words += " x";
       return words;
     }(), 2, "more than 100 words on one line"},
    {"voices past the memory budget", crowdedSource(16), 5622,
     "the voices would take 703 MiB, more than the 512 MiB a song may use (instrument 11 passes it)"},
    {"voices within the budget but a fault after them", crowdedSource(11) + "song tempo=0\n", 5622,
     "song tempo '0' is not a whole number 1..255"},
};

TEST(SongCompiler, FaultsNameTheirLine) {
  for (const auto& c : kFaults) {
    SCOPED_TRACE(c.name);
    try {
      songc::parseSource(c.source);
      // Reached only if nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const songc::SongError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// A byte order mark, which some editors write at the start of a file, is
// no part of the song.
TEST(SongCompiler, AByteOrderMarkAtTheStartIsSkipped) {
  const std::string source = "# tune\nsong tempo=99\npattern 1 rows=2\n  01 C-4 80 .. ..\n";
  // Whole blocks are compared, so the mark may change neither the first line's meaning nor a byte
  // of the result.
  EXPECT_EQ(compile("\xEF\xBB\xBF" + source), compile(source));
  // The mark stands before a "#" on purpose: if it were skipped here too, the line would be a
  // comment and the source would compile.
  EXPECT_THROW(compile("song tempo=99\n\xEF\xBB\xBF# tune\n"), songc::SongError);  // only at the start
}

// A bad token is shown cut to 60 characters, with its non-printing bytes
// escaped, however long or binary the line is.
TEST(SongCompiler, MessagesShowAtMostSixtyReadableCharactersOfAToken) {
  // The cut counts the characters of the token itself, not the dots added after it: "2." and 58
  // zeros make 60. The long shape is a readable number, so it gets as far as the range check and
  // shows that this message is cut as well.
  const struct {
    std::string line, message;
  } cases[] = {
      {std::string(500, 'y'), "unknown line '" + std::string(60, 'y') + "...'"},
      {"ab\x01\xff\x7f", "unknown line 'ab\\x01\\xff\\x7f'"},
      {"song tempo=" + std::string(100, '9'), "song tempo '" + std::string(60, '9') + "...' is not a whole number"},
      {"instrument 0\n  layer\n    osc shape=2." + std::string(100, '0') + "1",
       "osc shape 2." + std::string(58, '0') + "... is outside 0..1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      songc::parseSource(c.line + "\n");
      ADD_FAILURE() << "accepted";
    } catch (const songc::SongError& e) {
      // Only the wording is checked here; FaultsNameTheirLine covers the line numbers.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

std::string readText(const std::string& path) {
  // Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string
  // and no error, so a caller that depends on the file has to check for that.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string shippedSource() {
  // Without the variable the path is relative to the working directory, so the tests must then be
  // started from the root of the source tree.
  const char* root = std::getenv("ORMEL_SOURCE_DIR");
  return readText(std::string(root ? root : ".") + "/content/ormel.song");
}

// A block goes to text and back unchanged, and so does its text.
void expectRoundTrip(const std::string& source) {
  Bytes block = compile(source);
  std::string text = songc::printSource(songc::readBlock(block.data(), block.size()));
  // The comparison is of bytes, so it also sees what a comparison of floats would miss, such as
  // -0.0 turned into 0.0. It needs the printer to write enough digits for each float to come back
  // the same.
  EXPECT_EQ(compile(text), block);
  // The printed text is compared with its own reprint and not with the source, which may be laid
  // out differently or leave out defaults and still mean the same.
  EXPECT_EQ(songc::printSource(songc::parseSource(text)), text);
}

TEST(SongDecompiler, RoundTripsTheShippedSongAndOddValues) {
  std::string shipped = shippedSource();
  // A missing file reads as an empty string, and the round trip would then run on an empty source
  // instead of the song.
  ASSERT_FALSE(shipped.empty());
  expectRoundTrip(shipped);
  // Values at the edges of their fields: transpose -128, pattern 254, track 15, row 63 of 64, a
  // slide that falls from 255 to 0. Waveform, hold and distortion mode are given as plain numbers,
  // and -0.0, 1e-7 and 0.3333333 test the printing of floats.
  expectRoundTrip(
      "song tempo=99 speed=3 stepunits=4 version=258 reserved=9\n"
      "instrument 3\n  layer voices=255\n    keys low=0 high=7\n    env hold=2 sustain=-0.0\n"
      "    ctl\n    osc wave=9 transpose=-128 detune=1e-7 shape2=200:3.5\n    dist mode=7\n"
      "  layer voices=1\n    osc\n"
      "instrument 4\n"
      "mixer 2 pan=1 send1=0.1\n"
      "bus 2 slot 1 chorus interpolate=2 wet=0.3333333\n"
      "track 15 length=3\n  02 254 -1 0:0 255:255>0 r=1\n"
      "pattern 254 rows=64\n  63 001 01 02 03 | | === .. ff 10 | A#9 .. .. ..\n");
}

// A block the loader refuses, the decompiler refuses with the same reason.
TEST(SongDecompiler, RefusesAFloatThatIsNotANumberAsTheLoaderDoes) {
  Bytes block = compile("mixer 15 volume=0.5\n");
  songc::BlockSections s;
  songc::readBlock(block.data(), block.size(), &s);
  // Counted back from the end of the synth section: the marker, three empty buses of one byte
  // each, then the 20 bytes of mixer entry 15, whose first float is the volume. With all
  // instruments default this is 2011 - 27 = 1984, the same place lastMixerAndBuses starts from.
  const std::size_t volume15 = s.synthBytes - 4 - 3 - 20;
  const struct {
    std::uint32_t bits;
    const char* what;
  } cases[] = {{0x7fc00000u, "nan"}, {0x7f800000u, "inf"}, {0xff800000u, "-inf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that the volume is the only thing wrong with the block.
    Bytes bad = block;
    // Lowest byte first, as the block stores its floats: 0x7fc00000 becomes 00 00 c0 7f.
    for (int i = 0; i < 4; ++i) bad[volume15 + i] = static_cast<std::uint8_t>(c.bits >> (8 * i));
    try {
      songc::readBlock(bad.data(), bad.size());
      ADD_FAILURE() << "accepted";
    } catch (const songc::SongError& e) {
      // The full text is compared here, byte offset included, so the message must point at the
      // start of the float that was changed.
      EXPECT_EQ(std::string(e.what()),
                "the float at byte " + std::to_string(volume15) + " is " + c.what + ", not a number");
    }
  }
}

TEST(SongDecompiler, RejectsBlocksItCannotReadCompletely) {
  Bytes block = compile(shippedSource());
  songc::BlockSections s;
  songc::readBlock(block.data(), block.size(), &s);
  // The two sections must cover the block with no gap and no rest. The cases below break this by
  // one byte in each direction.
  EXPECT_EQ(s.synthBytes + s.patternBytes, block.size());

  EXPECT_THROW(songc::readBlock(block.data(), block.size() - 1), songc::SongError);
  Bytes longer = block;
  longer.push_back(0);
  EXPECT_THROW(songc::readBlock(longer.data(), longer.size()), songc::SongError);
  Bytes badMagic = block;
  // The last byte of the synth section belongs to its closing marker. The length stays right, so
  // only a check of the marker itself can refuse this block.
  badMagic[s.synthBytes - 1] = '!';
  EXPECT_THROW(songc::readBlock(badMagic.data(), badMagic.size()), songc::SongError);
}

#ifdef ORMEL_SONGC_PATH
// The build runs the tool: a fault must stop it with FILE:LINE on stderr.
TEST(SongCompilerTool, FaultFailsWithFileAndLine) {
  const std::string dir = testing::TempDir();
  const std::string source = dir + "/faulty.song";
  const std::string errors = dir + "/faulty.err";
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the tool reads it.
  std::ofstream(source) << "song tempo=125\n\npattern 1 rows=80\n";
  std::string command = std::string(ORMEL_SONGC_PATH) + " compile " + source + " --block " + dir +
                        "/faulty.bin 2> " + errors;
  // system() runs a shell, which the "2>" in the command needs, and returns a wait status, not the
  // exit code. WEXITSTATUS means something only after a normal exit, hence the ASSERT before it.
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // 1 stands for a fault in the song; a wrong command line gives 2, as the next test expects.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(readText(errors).find("faulty.song:3: pattern longer than 64 rows"), std::string::npos);
  // The build must not find a block left behind by a failed compile and take it for a good one.
  EXPECT_FALSE(std::ifstream(dir + "/faulty.bin").good());
  std::remove(source.c_str());
  std::remove(errors.c_str());
}

// Every wrong command line names its fault (then the usage) with status 2,
// and writes nothing: above all not over its own input.
TEST(SongCompilerTool, WrongCommandLinesSayWhatIsWrong) {
  ScratchFolder folder;
  const std::string song = (folder.path / "song.song").string(), block = (folder.path / "song.bin").string();
  const std::string out = (folder.path / "out.bin").string();
  const std::string text = "song tempo=99\n";
  std::ofstream(song) << text;
  const Bytes bytes = compile(text);
  std::ofstream(block, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no command given"},
      {{"build", song}, "unknown command 'build' (compile or decompile)"},
      {{"compile"}, "no source given"},
      {{"compile", song, block}, "one source only: '" + song + "' and '" + block + "'"},
      {{"compile", song, "--blok", out}, "unknown option --blok"},
      {{"compile", song, "--block"}, "--block needs a value"},
      {{"compile", song, "--block", ""}, "--block needs a value, not an empty one"},
      {{"compile", song, "--cpp", ""}, "--cpp needs a value, not an empty one"},
      {{"compile", song, "--block", out, "--block", out + "2"}, "--block given twice"},
      {{"compile", song, "--summary", "--summary"}, "--summary given twice"},
      {{"compile", song, "--block", song}, "--block " + song + " is the input itself"},
      {{"compile", song, "--cpp", song}, "--cpp " + song + " is the input itself"},
      {{"compile", song, "--block", out, "--cpp", out}, "--block and --cpp name the same file"},
      {{"decompile"}, "no block given"},
      {{"decompile", block, "-o", block}, "-o " + block + " is the input itself"},
      {{"decompile", block, "-o", out, "-o", out}, "-o given twice"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The quotes make an empty argument visible in a failure: "--block ''" differs from "--block"
    // with nothing after it.
    for (const std::string& a : c.args) shown += "'" + a + "' ";
    SCOPED_TRACE(shown);
    const ToolRun run = runTool(ORMEL_SONGC_PATH, c.args);
    EXPECT_EQ(run.status, 2);
    // rfind with position 0 can match only at the very start, so the message has to be the first
    // thing on stderr, before the usage.
    EXPECT_EQ(run.errors.rfind("ormel-songc: " + c.message, 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("\nusage: ormel-songc compile"), std::string::npos) << run.errors;
  }
  // Checked once after all cases: neither out.bin nor any other new file may exist. The extra
  // parentheses keep the preprocessor from splitting the macro's argument at the comma inside the
  // braces.
  EXPECT_EQ(folderNames(folder.path), (std::vector<std::string>{"song.bin", "song.song"}));
  // Some cases name the song as their own output. The list of names would not show that it was
  // overwritten, so its text is compared as well.
  EXPECT_EQ(readText(song), text);
}
#endif

}  // namespace
