// ormel-dump run as a user would: the registered meshes and the big
// scene's textures, written after the show's own start-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/api/process.h"
#include "tools/run_tool.h"

namespace fs = std::filesystem;

namespace {

// Blocks until the tool has ended and keeps only its exit status; the tests then judge the files
// it wrote under directory.
int runDump(const std::string& command, const fs::path& directory) {
  return runTool(ORMEL_DUMP_PATH, {command, directory.string()}).status;
}

// Binary mode keeps line ends untranslated, so sizes and checksums match the bytes on disk. A file
// that cannot be opened reads as an empty string, so callers check for that before comparing.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// FNV-1a, 64 bits.
std::uint64_t checksum(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  // Taken as unsigned char because a plain char may be signed: a byte of 0x80 or above would then
  // sign-extend and alter the upper bits of the hash too.
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Both dumps run once, before the first case, and the cases share their files. Each case asserts
// the status it depends on first, so a failed dump shows up as such and not as missing files.
class ContentDump : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One directory per process: CTest runs the cases side by side.
    root = fs::temp_directory_path() / ("ormel-content-dump-" + std::to_string(platform::currentProcessId()));
    // Process ids are reused, so files left under the same name must not pass for fresh output.
    fs::remove_all(root);
    meshStatus = runDump("meshes", root / "meshes");
    textureStatus = runDump("textures", root / "textures");
  }
  static void TearDownTestSuite() { fs::remove_all(root); }

  static fs::path root;
  static int meshStatus;
  static int textureStatus;
};

fs::path ContentDump::root;
int ContentDump::meshStatus = -1;
int ContentDump::textureStatus = -1;

TEST_F(ContentDump, WritesTheMeshesOfTheOpeningAndTheClosingScene) {
  ASSERT_EQ(meshStatus, 0);
  struct Case {
    const char* name;
    const char* header;  // vertex count only where the generators fix it
  };
  // A grid of n x n quads has (n + 1) squared vertices: 64 faces go with 9 x 9 = 81. The split
  // cube has 6 x 4 x 4 x 4 = 384 faces and, being closed, 384 + 2 vertices.
  const Case cases[] = {
      {"lake", "# vertices 81 faces 64 kind quads"},
      {"golv", "# vertices 4225 faces 4096 kind quads"},
      {"st_golv", "# vertices 289 faces 256 kind quads"},
      {"st_finkub", "# vertices 386 faces 384 kind quads"},
      {"st_sphere", " faces 112 kind triangles"},
      {"st_pelare", " faces 92 kind triangles"},
  };
  for (const Case& c : cases) {
    const std::string text = readText(root / "meshes" / (std::string(c.name) + ".obj"));
    ASSERT_FALSE(text.empty()) << c.name;
    const std::string header = text.substr(0, text.find('\n'));
    EXPECT_NE(header.find(c.header), std::string::npos) << c.name << ": " << header;
  }
  // Every registered mesh, the other effects' included.
  EXPECT_TRUE(fs::exists(root / "meshes" / "cube.obj"));
}

TEST_F(ContentDump, SameStartUpGivesTheSameMeshes) {
  ASSERT_EQ(meshStatus, 0);
  ASSERT_EQ(runDump("meshes", root / "again"), 0);
  int compared = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "meshes")) {
    const fs::path twin = root / "again" / entry.path().filename();
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole meshes. A missing
    // twin reads as empty and fails here.
    EXPECT_TRUE(readText(entry.path()) == readText(twin)) << entry.path().filename().string();
    ++compared;
  }
  // Keeps the loop from passing on a nearly empty directory.
  EXPECT_GE(compared, 6);
}

TEST_F(ContentDump, WritesTheBigScenesTexturesBesideTheLibrarys) {
  ASSERT_EQ(textureStatus, 0);
  // Pinned from a reviewed dump.
  struct Case {
    const char* name;
    std::uint64_t checksum;
  };
  const Case cases[] = {
      {"bigscene_checker", 10675716360593744677ull},
      {"bigscene_difadd", 7438517333620595651ull},
      {"bigscene_difdist", 5213214278533951894ull},
      {"bigscene_marble", 11284560161752010404ull},
  };
  for (const Case& c : cases) {
    const std::string raw = readText(root / "textures" / (std::string(c.name) + ".rgba"));
    ASSERT_EQ(raw.size(), 256u * 256u * 4u) << c.name;
    EXPECT_EQ(checksum(raw), c.checksum) << c.name;
    EXPECT_TRUE(fs::exists(root / "textures" / (std::string(c.name) + ".png"))) << c.name;
  }
  // The big scene's marble hides the library's in the registry; both are
  // written, and they differ.
  const std::string library = readText(root / "textures" / "marble.rgba");
  // Without this check a missing library file would read as empty and count as different below.
  ASSERT_EQ(library.size(), 256u * 256u * 4u);
  EXPECT_NE(library, readText(root / "textures" / "bigscene_marble.rgba"));
}

}  // namespace
