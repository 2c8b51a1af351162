// ormel-songwav renders any song: the embedded one, a song source compiled
// on the fly, or a song block, with the player's set-up and block sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "run_tool.h"
#include "song_block.h"
#include "song_text.h"

namespace fs = std::filesystem;

namespace {

// A fixed count of ticks makes the length of each rendered file predictable.
constexpr int kTicks = 300;
constexpr std::size_t kWavHeader = 44;
constexpr std::size_t kFrameBytes = 4;  // 16-bit stereo

// A file that cannot be opened gives an empty string, which then fails the size checks.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string shippedSourcePath() {
  const char* root = std::getenv("ORMEL_SOURCE_DIR");
  return std::string(root ? root : ".") + "/content/ormel.song";
}

// The option is either --block, naming a file to write, or --song, naming the input to render.
ToolRun songwav(const fs::path& out, const std::string& option, const std::string& value) {
  return runTool(ORMEL_SONGWAV_PATH, {out.string(), "--ticks", std::to_string(kTicks), option, value});
}

TEST(SongWav, TheShippedSourceAndItsBlockSoundAsTheEmbeddedSong) {
  ScratchFolder folder;
  const fs::path embedded = folder.path / "embedded.wav", block = folder.path / "song.bin";
  // No song is named, so the embedded one is rendered. The same run writes the block that the loop
  // reads back, so it has to come first.
  ASSERT_EQ(songwav(embedded, "--block", block.string()).status, 0);
  // 661 samples per tick at tempo 125.
  EXPECT_EQ(contents(embedded).size(), kWavHeader + kTicks * 661 * kFrameBytes);
  // Both passes write song.wav; the status assertion keeps a failed second pass from comparing the
  // first one's file.
  for (const std::string& song : {shippedSourcePath(), block.string()}) {
    SCOPED_TRACE(song);
    const fs::path wav = folder.path / "song.wav";
    const ToolRun run = songwav(wav, "--song", song);
    ASSERT_EQ(run.status, 0) << run.errors;
    // EXPECT_EQ would print both binary files, nearly 800 KB each, on a mismatch.
    EXPECT_TRUE(contents(wav) == contents(embedded));
  }
}

// A musician's edited copy is heard as edited: at tempo 100 a tick lasts
// 2646000 / 3200 = 826 samples.
TEST(SongWav, AnEditedCopyOfTheSourceIsHeardWithItsChanges) {
  ScratchFolder folder;
  std::string text = contents(shippedSourcePath());
  const std::string header = "song tempo=125";
  const std::size_t at = text.find(header);
  // With npos, replace would throw instead of failing with a clear message.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, header.size(), "song tempo=100");
  // The stream is a temporary, closed before the tool opens the file.
  std::ofstream(folder.path / "edited.song") << text;
  const fs::path wav = folder.path / "edited.wav";
  const ToolRun run = songwav(wav, "--song", (folder.path / "edited.song").string());
  ASSERT_EQ(run.status, 0) << run.errors;
  // The division gives 826.875 and the fraction is dropped, so the file has 44 + 300 * 826 * 4 =
  // 991244 bytes.
  EXPECT_EQ(contents(wav).size(), kWavHeader + kTicks * 826 * kFrameBytes);
}

std::string asText(const std::vector<std::uint8_t>& block) { return std::string(block.begin(), block.end()); }

// A one-note song on one sine voice; `patch` changes its model before it
// becomes a block, past what the compiler lets through.
template <typename Patch>
std::string oneNoteBlock(Patch patch) {
  songc::SongModel song = songc::parseSource(
      "instrument 0\n  layer voices=1\n    osc wave=sine\n"
      "track 0 length=2\n  00 1 0\npattern 1 rows=4\n  00 C-4 80 .. ..\n");
  patch(song);
  return asText(songc::writeBlock(song));
}

// What ormel-songwav refuses to render, each with its message and status
// 1, and no WAV: a source the compiler refuses, a block that decompile
// would refuse too (cut short, bytes after it, its end marker changed, a
// float that is not a number), and a render whose sound stops being a
// number, named by its first tick and channel.
TEST(SongWav, AMalformedSongGivesItsMessageAndOne) {
  ScratchFolder folder;
  const std::string block = oneNoteBlock([](songc::SongModel&) {});
  const std::size_t endMarker = block.find("-SNT");
  ASSERT_NE(endMarker, std::string::npos);
  std::string badMarker = block, nanFloat = block;
  badMarker[endMarker + 3] = '!';
  // Mixer volume of instrument 15, the last float before the buses.
  const std::size_t volume15 = endMarker - 3 - 20;
  for (int i = 0; i < 4; ++i) nanFloat[volume15 + i] = "\x00\x00\xc0\x7f"[i];
  const struct {
    const char* file;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"fault.song", "song tempo=125\n\npattern 1 rows=80\n", "fault.song:3: pattern longer than 64 rows"},
      {"noise.bin", std::string("\0\x01\xfe", 3), "noise.bin:1: unknown line '\\x00\\x01\\xfe'"},
      {"short.bin", "+SNT\x01\x02", "short.bin: block ends at byte 6 inside a record"},
      {"longer.bin", block + '\0', "longer.bin: 1 bytes left after the pattern section"},
      {"marker.bin", badMarker, "marker.bin: synth section does not end with -SNT"},
      {"nan.bin", nanFloat, "nan.bin: the float at byte " + std::to_string(volume15) + " is nan, not a number"},
      {"wild.bin", oneNoteBlock([](songc::SongModel& s) { s.instruments[0].layers[0].voice.oscillators[0].shape = -6.8e37f; }),
       "ormel-songwav: the song's sound stops being a number at tick 0, left channel, sample 339; nothing was kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path song = folder.path / c.file;
    std::ofstream(song, std::ios::binary) << c.bytes;
    const ToolRun run = songwav(folder.path / "out.wav", "--song", song.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("FUCK"), std::string::npos) << "the loader's box was reached: " << run.errors;
    EXPECT_FALSE(fs::exists(folder.path / "out.wav"));
  }
}

// Command lines that are refused before anything is rendered, each with
// its reason and status 2; no file is written, the song given stays.
TEST(SongWav, WrongCommandLinesAreRefusedWithTheirReason) {
  ScratchFolder folder;
  const std::string song = (folder.path / "song.bin").string(), out = (folder.path / "out.wav").string();
  const std::string block = oneNoteBlock([](songc::SongModel&) {});
  std::ofstream(song, std::ios::binary) << block;
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no output file"},
      {{out, out + "2"}, "only one output file"},
      {{out, "--speed", "2"}, "unknown option --speed"},
      {{out, "--ticks"}, "--ticks needs a value"},
      {{out, "--block", ""}, "--block needs a value, not an empty one"},
      {{out, "--ticks", "5", "--ticks", "6"}, "--ticks given twice"},
      {{out, "--song", song, "--song", song}, "--song given twice"},
      {{out, "--ticks", " 5"}, "--ticks needs a whole number from 0 to 10000000, not ' 5'"},
      {{out, "--ticks", "+5"}, "--ticks needs a whole number"},
      {{out, "--ticks", "0x10"}, "--ticks needs a whole number"},
      {{out, "--ticks", "10000001"}, "--ticks needs a whole number"},
      {{song, "--song", song}, song + " is the song itself"},
      {{out, "--song", song, "--block", song}, "--block " + song + " is the song itself"},
      {{out, "--block", out}, "--block " + out + " is the WAV's own name"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "'" + a + "' ";
    SCOPED_TRACE(shown);
    const ToolRun run = runTool(ORMEL_SONGWAV_PATH, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("ormel-songwav: " + c.message), std::string::npos) << run.errors;
  }
  EXPECT_EQ(folderNames(folder.path), std::vector<std::string>{"song.bin"});
  EXPECT_TRUE(contents(song) == block);
}

// A name that starts with a dash is an output after "--".
TEST(SongWav, AnOutputNamedLikeAnOptionFollowsTheEndOfOptions) {
  ScratchFolder folder;
  const ToolRun run = runTool(ORMEL_SONGWAV_PATH, {"--ticks", "2", "--", (folder.path / "-take.wav").string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(folderNames(folder.path), std::vector<std::string>{"-take.wav"});
}

}  // namespace
