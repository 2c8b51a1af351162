#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "library_checksums.h"
#include "platform/api/process.h"
#include "png_codec.h"
#include "texture_fixtures.h"
#include "tools/run_tool.h"

namespace fs = std::filesystem;

namespace {

// Runs ormel-dump with the given arguments, standard error kept;
// withoutDisplay hides the display as on a machine without one.
ToolRun runDump(const std::vector<std::string>& arguments, bool withoutDisplay = false) {
  std::vector<std::unique_ptr<ScopedVariable>> hidden;
  if (withoutDisplay) {
    hidden.push_back(std::make_unique<ScopedVariable>("DISPLAY", nullptr));
    hidden.push_back(std::make_unique<ScopedVariable>("WAYLAND_DISPLAY", nullptr));
  }
  return runTool(ORMEL_DUMP_PATH, arguments);
}

std::vector<unsigned char> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The RGBA pixels of a PNG, by our own decoder (what the Windows build
// reads with); empty when it cannot be read.
std::vector<unsigned char> decodePngFile(const fs::path& path, int* width, int* height) {
  const std::vector<unsigned char> file = readFile(path);
  PngImage image;
  std::string why;
  if (!decodePng(file.data(), file.size(), &image, &why) || image.channels != 4) return {};
  *width = image.width;
  *height = image.height;
  return image.pixels;
}

class DumpTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps builds that test side by side out of each
    // other's directories.
    directory = fs::temp_directory_path() /
                ("ormel-dump-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "-" + std::to_string(platform::currentProcessId()));
    fs::remove_all(directory);
  }
  void TearDown() override { fs::remove_all(directory); }
  fs::path directory;
};

}  // namespace

// The same bytes on a display and (on Linux) on a machine without one,
// where the hidden window's GL context is an offscreen one; the sanitizer
// build checks for leaks in both runs.
TEST_F(DumpTool, WritesEveryLibraryTextureAsPngAndRawBytes) {
#ifdef ORMEL_DUMP_WITHOUT_DISPLAY
  const bool displays[] = {false, true};
#else
  const bool displays[] = {false};
#endif
  for (const bool withoutDisplay : displays) {
    SCOPED_TRACE(withoutDisplay ? "without a display" : "on the display");
    fs::remove_all(directory);
    // A missing directory is created.
    const ToolRun run = runDump({"textures", (directory / "new").string()}, withoutDisplay);
    ASSERT_EQ(run.status, 0) << run.errors;
    for (int i = 0; i < kLibraryTextureCount; ++i) {
      const std::string name = kLibraryTextureNames[i];
      const std::vector<unsigned char> raw = readFile(directory / "new" / (name + ".rgba"));
      const int size = name == "uvdistcloud" ? 512 : 256;
      ASSERT_EQ(raw.size(), static_cast<std::size_t>(size) * size * 4) << name;
      EXPECT_EQ(texture_test::checksum(raw), texture_test::kLibraryChecksums[i]) << name;

      int width = 0;
      int height = 0;
      const std::vector<unsigned char> png = decodePngFile(directory / "new" / (name + ".png"), &width, &height);
      EXPECT_EQ(width, size) << name;
      EXPECT_EQ(height, size) << name;
      EXPECT_TRUE(png == raw) << name << ".png differs from " << name << ".rgba";
    }
  }
}

TEST_F(DumpTool, RefusesDirectoriesItCannotUse) {
  fs::create_directories(directory);
  const fs::path file = directory / "plain-file";
  std::ofstream(file) << "not a directory";
  const std::string cases[] = {file.string(), (file / "below").string()};
  for (const std::string& target : cases) {
    const ToolRun run = runDump({"textures", target});
    EXPECT_EQ(run.status, 2) << target;
    EXPECT_NE(run.errors.find(target), std::string::npos) << run.errors;
  }
}

TEST_F(DumpTool, RefusesAWrongCommandLine) {
  const std::vector<std::string> cases[] = {{}, {"textures"}, {"pictures", "/tmp"}, {"textures", "/tmp", "extra"}};
  for (const std::vector<std::string>& arguments : cases) {
    const ToolRun run = runDump(arguments);
    EXPECT_EQ(run.status, 2) << "'" << testing::PrintToString(arguments) << "'";
    EXPECT_NE(run.errors.find("usage: ormel-dump"), std::string::npos) << run.errors;
  }
}
