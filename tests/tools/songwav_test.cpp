// ormel-songwav renders any song: the embedded one, a song source compiled
// on the fly, or a song block, with the player's set-up and block sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "run_tool.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTicks = 300;
constexpr std::size_t kWavHeader = 44;
constexpr std::size_t kFrameBytes = 4;  // 16-bit stereo

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string shippedSourcePath() {
  const char* root = std::getenv("ORMEL_SOURCE_DIR");
  return std::string(root ? root : ".") + "/content/ormel.song";
}

ToolRun songwav(const fs::path& out, const std::string& option, const std::string& value) {
  return runTool(ORMEL_SONGWAV_PATH, {out.string(), "--ticks", std::to_string(kTicks), option, value});
}

TEST(SongWav, TheShippedSourceAndItsBlockSoundAsTheEmbeddedSong) {
  ScratchFolder folder;
  const fs::path embedded = folder.path / "embedded.wav", block = folder.path / "song.bin";
  ASSERT_EQ(songwav(embedded, "--block", block.string()).status, 0);
  // 661 samples per tick at tempo 125.
  EXPECT_EQ(contents(embedded).size(), kWavHeader + kTicks * 661 * kFrameBytes);
  for (const std::string& song : {shippedSourcePath(), block.string()}) {
    SCOPED_TRACE(song);
    const fs::path wav = folder.path / "song.wav";
    const ToolRun run = songwav(wav, "--song", song);
    ASSERT_EQ(run.status, 0) << run.errors;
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
  ASSERT_NE(at, std::string::npos);
  text.replace(at, header.size(), "song tempo=100");
  std::ofstream(folder.path / "edited.song") << text;
  const fs::path wav = folder.path / "edited.wav";
  const ToolRun run = songwav(wav, "--song", (folder.path / "edited.song").string());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(contents(wav).size(), kWavHeader + kTicks * 826 * kFrameBytes);
}

// The synth only reports a synth section without its closing magic, in a
// message box where the show has a window; this program has none and must
// not wait for one: the box's text goes to standard error and the song plays.
TEST(SongWav, TheMusicsMessageBoxesBecomeLinesOnStandardError) {
  ScratchFolder folder;
  const fs::path embedded = folder.path / "embedded.wav", block = folder.path / "song.bin";
  ASSERT_EQ(songwav(embedded, "--block", block.string()).status, 0);
  std::string bytes = contents(block);
  const std::size_t closing = bytes.find("-SNT");
  ASSERT_NE(closing, std::string::npos);
  bytes[closing + 3] = 'X';
  const fs::path unclosed = folder.path / "unclosed.bin", wav = folder.path / "unclosed.wav";
  std::ofstream(unclosed, std::ios::binary) << bytes;
  const ToolRun run = songwav(wav, "--song", unclosed.string());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.errors.find("FUCK: FUCK"), std::string::npos) << run.errors;
  EXPECT_TRUE(contents(wav) == contents(embedded));
}

TEST(SongWav, AMalformedSongGivesItsMessageAndOne) {
  ScratchFolder folder;
  const struct {
    const char* file;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"fault.song", "song tempo=125\n\npattern 1 rows=80\n", "fault.song:3: pattern longer than 64 rows"},
      {"short.bin", "+SNT\x01\x02", "short.bin cannot be read: "},
      {"noise.bin", std::string("\0\x01\xfe", 3), "noise.bin:1: unknown line '\\x00\\x01\\xfe'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path song = folder.path / c.file;
    std::ofstream(song, std::ios::binary) << c.bytes;
    const ToolRun run = songwav(folder.path / "out.wav", "--song", song.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(folder.path / "out.wav"));
  }
}

}  // namespace
