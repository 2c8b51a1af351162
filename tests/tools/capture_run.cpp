/*
 * Runs the capture tool in a child process and turns the files it wrote into strings, lists and
 * maps that tests can compare directly. A test takes a directory from workDir, passes a path
 * inside it to capture, then reads the results back. The readers report a malformed file through
 * EXPECT and carry on, so one run can show several faults. songStart gives the reference bytes for
 * wavSamples: both are interleaved 16-bit stereo, low byte first.
 */
#include "capture_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "embedded_song.h"
#include "music/song_renderer.h"
#include "platform/api/process.h"

namespace fs = std::filesystem;

namespace {

// The directories the test cases made, removed after the last of them.
class WorkDirs : public testing::Environment {
 public:
  void TearDown() override {
    std::error_code ignored;
    for (const fs::path& dir : made) fs::remove_all(dir, ignored);
  }
  std::vector<fs::path> made;
};
// Registered during static initialization, before the tests run. GoogleTest owns the object and
// deletes it; this pointer only lets workDir add to the list.
WorkDirs* const gWorkDirs = static_cast<WorkDirs*>(testing::AddGlobalTestEnvironment(new WorkDirs));

}  // namespace

ToolRun capture(const std::vector<std::string>& args, const std::string& path, bool withoutDisplay) {
  std::vector<std::string> all = {"--quiet"};
  all.insert(all.end(), args.begin(), args.end());
  // Holds the changed variables until runTool has returned, since the child must start while they
  // are in force.
  std::vector<std::unique_ptr<ScopedVariable>> changed;
  if (!path.empty()) changed.push_back(std::make_unique<ScopedVariable>("PATH", path.c_str()));
  if (withoutDisplay) {
    changed.push_back(std::make_unique<ScopedVariable>("DISPLAY", nullptr));
    changed.push_back(std::make_unique<ScopedVariable>("WAYLAND_DISPLAY", nullptr));
  }
  return runTool(ORMEL_CAPTURE_PATH, all);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh directory for one test case.
fs::path workDir() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  // Needs a running test case, as info is null outside one. The process id keeps test programs
  // running at the same time apart.
  const fs::path dir = fs::path(testing::TempDir()) / ("capture_" + std::string(info->name()) + "_" +
                                                       std::to_string(platform::currentProcessId()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  gWorkDirs->made.push_back(dir);
  return dir;
}

std::map<std::string, std::string> directoryContents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename().string()] = readFile(entry.path());
  return files;
}

std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> all;
  for (const auto& entry : fs::directory_iterator(dir)) all.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order, so tests can compare lists only after sorting.
  std::sort(all.begin(), all.end());
  return all;
}

// frames.txt: "frame time effect" lines after a header -> frame -> effect.
std::map<int, int> effectsByFrame(const fs::path& dir) {
  std::istringstream in(readFile(dir / "frames.txt"));
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "frame time effect");
  std::map<int, int> effects;
  int frame = 0, effect = 0;
  double time = 0.0;
  while (in >> frame >> time >> effect) effects[frame] = effect;
  return effects;
}

namespace {

// Each char goes through uint8_t first, or bytes from 0x80 up would sign-extend into the higher
// ones. Bytes 44 AC 00 00 give 0xAC44, 44100.
std::uint32_t le32(const std::string& s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8 |
         static_cast<std::uint8_t>(s[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}
std::uint16_t le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8);
}

}  // namespace

// The sample bytes of a 44.1 kHz 16-bit stereo WAV, after checking its header.
std::string wavSamples(const fs::path& path) {
  const std::string wav = readFile(path);
  EXPECT_GE(wav.size(), 44u);
  // EXPECT_GE does not stop the function, and the fixed offsets below need all 44 header bytes.
  if (wav.size() < 44) return {};
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le16(wav, 20), 1);  // PCM
  EXPECT_EQ(le16(wav, 22), 2);
  EXPECT_EQ(le32(wav, 24), 44100u);
  EXPECT_EQ(le16(wav, 34), 16);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(le32(wav, 40), wav.size() - 44);
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  return wav.substr(44);
}

// The song's first frames as the synthesizer renders it offline.
std::string songStart(std::size_t frames) {
  std::string bytes;
  SongRenderer song(embeddedSongData(), embeddedSongSize());
  std::vector<std::int16_t> pcm(2 * static_cast<std::size_t>(song.samplesPerTick()));
  // Whole ticks overshoot the request: at 661 frames a tick, 88200 frames take 134 ticks, 88574
  // frames, and the surplus is cut off at the end.
  while (bytes.size() < frames * 4) {
    const int n = song.renderTick(pcm.data());
    for (int i = 0; i < 2 * n; ++i) {
      bytes += static_cast<char>(pcm[i] & 0xFF);
      bytes += static_cast<char>((pcm[i] >> 8) & 0xFF);
    }
  }
  return bytes.substr(0, frames * 4);
}

std::string frameName(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.png", frame);
  return name;
}
