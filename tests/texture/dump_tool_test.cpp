#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library_checksums.h"
#include "texture_fixtures.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int status;
  std::string errors;
};

// Runs ormel-dump with the given arguments, standard error captured;
// prefix may change its environment.
RunResult runDump(const std::string& arguments, const std::string& prefix = "") {
  // One file per test process: CTest runs the cases side by side.
  const fs::path errors =
      fs::temp_directory_path() / ("ormel-dump-test-" + std::to_string(getpid()) + ".err");
  const std::string command =
      prefix + std::string(ORMEL_DUMP_PATH) + " " + arguments + " >/dev/null 2>" + errors.string();
  const int raw = std::system(command.c_str());
  std::ifstream in(errors);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(errors);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text};
}

std::vector<unsigned char> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> decodePng(const fs::path& path, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return pixels;
}

class DumpTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps builds that test side by side out of each
    // other's directories.
    directory = fs::temp_directory_path() /
                ("ormel-dump-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "-" + std::to_string(getpid()));
    fs::remove_all(directory);
  }
  void TearDown() override { fs::remove_all(directory); }
  fs::path directory;
};

}  // namespace

// The same bytes on a display and on a machine without one, where the
// hidden window's GL context is an offscreen one; the sanitizer build checks
// for leaks in both runs.
TEST_F(DumpTool, WritesEveryLibraryTextureAsPngAndRawBytes) {
  const char* withoutDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY ";
  for (const std::string prefix : {"", withoutDisplay}) {
    SCOPED_TRACE(prefix.empty() ? "on the display" : "without a display");
    fs::remove_all(directory);
    // A missing directory is created.
    const RunResult run = runDump("textures " + (directory / "new").string(), prefix);
    ASSERT_EQ(run.status, 0) << run.errors;
    for (int i = 0; i < kLibraryTextureCount; ++i) {
      const std::string name = kLibraryTextureNames[i];
      const std::vector<unsigned char> raw = readFile(directory / "new" / (name + ".rgba"));
      const int size = name == "uvdistcloud" ? 512 : 256;
      ASSERT_EQ(raw.size(), static_cast<std::size_t>(size) * size * 4) << name;
      EXPECT_EQ(texture_test::checksum(raw), texture_test::kLibraryChecksums[i]) << name;

      int width = 0;
      int height = 0;
      const std::vector<unsigned char> png = decodePng(directory / "new" / (name + ".png"), &width, &height);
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
    const RunResult run = runDump("textures " + target);
    EXPECT_EQ(run.status, 2) << target;
    EXPECT_NE(run.errors.find(target), std::string::npos) << run.errors;
  }
}

TEST_F(DumpTool, RefusesAWrongCommandLine) {
  const char* cases[] = {"", "textures", "pictures /tmp", "textures /tmp extra"};
  for (const char* arguments : cases) {
    const RunResult run = runDump(arguments);
    EXPECT_EQ(run.status, 2) << "'" << arguments << "'";
    EXPECT_NE(run.errors.find("usage: ormel-dump"), std::string::npos) << run.errors;
  }
}
