// Outputs that take their name only when complete, and inputs that cannot
// be read, on real files.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "read_file.h"
#include "replacing_file.h"
#include "run_tool.h"

namespace fs = std::filesystem;

namespace {

// A missing file reads as an empty string, so comparing with "old" also proves that the target
// still exists.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writePlain(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file system that holds no more than `bytes` per file for as long as it
// lives: writes beyond fail as on a full disk (with EFBIG instead of ENOSPC).
class FileSizeLimit {
 public:
  // The limit holds for the whole process, not just the file under test, so keep the object's
  // scope short.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process; it must be ignored before the limit drops, so that an
    // oversized write returns an error instead.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back first, while the signal is still ignored, so no write meets the low
    // limit with the old handler in place.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(ReplacingFile, CommitPutsTheWholeFileUnderItsNameAndNothingBeside) {
  ScratchFolder folder;
  const fs::path target = folder.path / "out.bin";
  writePlain(target, "old");
  ReplacingFile out;
  std::string why;
  ASSERT_TRUE(out.open(target, &why)) << why;
  std::fputs("new and longer", out.stream());
  EXPECT_EQ(contents(target), "old");  // still the old file while writing
  ASSERT_TRUE(out.commit(&why)) << why;
  EXPECT_EQ(contents(target), "new and longer");
  EXPECT_EQ(folderNames(folder.path), std::vector<std::string>{"out.bin"});

  // The new text is shorter than the old, so a file overwritten in place without truncation would
  // keep a tail and fail the comparison.
  ASSERT_TRUE(replaceFile(target, "once", 4, &why)) << why;
  EXPECT_EQ(contents(target), "once");
  EXPECT_EQ(folderNames(folder.path), std::vector<std::string>{"out.bin"});
}

TEST(ReplacingFile, AnUnfinishedFileLeavesTheTargetAsItWas) {
  ScratchFolder folder;
  const fs::path target = folder.path / "out.bin";
  writePlain(target, "old");
  std::string why;
  {
    // Leaves its scope with neither commit nor discard, so the destructor has to clean up.
    ReplacingFile abandoned;
    ASSERT_TRUE(abandoned.open(target, &why)) << why;
    std::fputs("half", abandoned.stream());
  }
  ReplacingFile discarded;
  ASSERT_TRUE(discarded.open(target, &why)) << why;
  std::fputs("half", discarded.stream());
  // The object is still alive during the checks below, so discard itself must remove the
  // unfinished file.
  discarded.discard();
  EXPECT_EQ(contents(target), "old");
  EXPECT_EQ(folderNames(folder.path), std::vector<std::string>{"out.bin"});
}

TEST(ReplacingFile, AFullFileSystemFailsWithItsReasonAndKeepsTheOldFile) {
  ScratchFolder folder;
  const fs::path target = folder.path / "out.bin";
  writePlain(target, "old");
  const std::string big(1 << 20, 'x');
  std::string why;
  {
    // 64 KiB against the 1 MiB to be written, so the data cannot fit.
    FileSizeLimit full(64 * 1024);
    ReplacingFile out;
    ASSERT_TRUE(out.open(target, &why)) << why;
    // The short write is not checked here: commit has to notice the failure and report it.
    std::fwrite(big.data(), 1, big.size(), out.stream());
    EXPECT_FALSE(out.commit(&why));
    EXPECT_EQ(why, target.string() + ": File too large");
    // Cleared so that the next check cannot pass on the message left by commit.
    why.clear();
    EXPECT_FALSE(replaceFile(target, big.data(), big.size(), &why));
    EXPECT_EQ(why, target.string() + ": File too large");
  }
  EXPECT_EQ(contents(target), "old");
  EXPECT_EQ(folderNames(folder.path), std::vector<std::string>{"out.bin"});
}

TEST(ReplacingFile, ATargetThatCannotBeReplacedIsReported) {
  ScratchFolder folder;
  fs::create_directory(folder.path / "dir");
  std::string why;
  EXPECT_FALSE(replaceFile(folder.path / "dir", "x", 1, &why));
  EXPECT_EQ(why, (folder.path / "dir").string() + ": Is a directory");
  EXPECT_FALSE(replaceFile(folder.path / "missing" / "out.bin", "x", 1, &why));
  EXPECT_EQ(why, (folder.path / "missing" / "out.bin").string() + ": No such file or directory");
  // Neither refusal may leave an unfinished file behind.
  EXPECT_EQ(folderNames(folder.path), std::vector<std::string>{"dir"});
}

TEST(ReadWholeFile, GivesTheBytesOrTheReason) {
  ScratchFolder folder;
  // The explicit length 3 keeps the zero byte and what follows, which shows that reading does not
  // stop at a zero.
  writePlain(folder.path / "song.song", std::string("a\0b", 3));
  std::string text, why;
  ASSERT_TRUE(readWholeFile(folder.path / "song.song", text, &why)) << why;
  EXPECT_EQ(text, std::string("a\0b", 3));
  const struct {
    fs::path path;
    const char* reason;
  } refused[] = {{folder.path, "Is a directory"}, {folder.path / "missing.song", "No such file or directory"}};
  for (const auto& c : refused) {
    EXPECT_FALSE(readWholeFile(c.path, text, &why));
    EXPECT_EQ(why, c.path.string() + ": " + c.reason);
  }
}

}  // namespace
