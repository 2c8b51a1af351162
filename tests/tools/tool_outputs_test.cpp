// Every tool on a full file system and with inputs it cannot read: a
// message and an exit status, never an abort, and no final name that holds
// part of a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_tool.h"

namespace fs = std::filesystem;

namespace {

std::string sourceDir() {
  const char* root = std::getenv("ORMEL_SOURCE_DIR");
  return root ? root : ".";
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A command line; OUT stands for the output folder, IN for the folder of
// inputs made beforehand (the song source and its block).
struct OutputCase {
  const char* name;
  std::string command;
  long fileSizeLimit;  // bytes per file, smaller than the largest output
};

// A command line through the shell, which also sets the file size limit.
ToolRun shell(const std::string& command) { return runTool("/bin/sh", {"-c", command}); }

std::string expand(std::string command, const fs::path& out, const fs::path& in) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"OUT", out.string()}, {"IN", in.string()}}) {
    for (std::size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, key.size(), value);
  }
  return command;
}

// Every file a tool leaves under a limit it also wrote without one, byte
// for byte, and working files are gone: a file is whole or absent.
void expectOnlyWholeFiles(const fs::path& limited, const fs::path& free) {
  for (const auto& entry : fs::recursive_directory_iterator(limited)) {
    if (entry.is_directory()) continue;
    const fs::path relative = fs::relative(entry.path(), limited);
    SCOPED_TRACE(relative.string());
    EXPECT_EQ(relative.string().find(".part-"), std::string::npos);
    ASSERT_TRUE(fs::exists(free / relative));
    EXPECT_TRUE(contents(entry.path()) == contents(free / relative)) << "holds part of the file";
  }
}

TEST(ToolOutputs, AFullFileSystemLeavesNoHalfFileAndExitsWithTwo) {
  const std::string songc = ORMEL_SONGC_PATH, songwav = ORMEL_SONGWAV_PATH, dump = ORMEL_DUMP_PATH;
  const std::string source = sourceDir() + "/content/ormel.song";
  const OutputCase cases[] = {
      {"songwav", songwav + " OUT/song.wav", 1 << 20},
      {"songwav --block", songwav + " OUT/song.wav --ticks 10 --block OUT/song.bin", 4096},
      {"songc --block", songc + " compile " + source + " --block OUT/song.bin", 4096},
      {"songc --cpp", songc + " compile " + source + " --cpp OUT/song.cpp", 16384},
      {"songc decompile -o", songc + " decompile IN/song.bin -o OUT/song.song", 4096},
      {"dump textures", dump + " textures OUT/textures", 300000},
      {"dump meshes", dump + " meshes OUT/meshes", 65536},
  };
  ScratchFolder inputs;
  ASSERT_EQ(shell(songc + " compile " + source + " --block " + (inputs.path / "song.bin").string()).status, 0);
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder free, limited;
    const ToolRun whole = shell(expand(c.command, free.path, inputs.path));
    ASSERT_EQ(whole.status, 0) << whole.errors;
    // Ignoring SIGXFSZ turns the limit into failing writes, as a full disk gives.
    const ToolRun full = shell("trap '' XFSZ; prlimit --fsize=" + std::to_string(c.fileSizeLimit) + " " +
                                 expand(c.command, limited.path, inputs.path));
    EXPECT_EQ(full.status, 2) << full.errors;
    EXPECT_NE(full.errors.find("cannot write"), std::string::npos) << full.errors;
    EXPECT_NE(full.errors.find("File too large"), std::string::npos) << full.errors;
    expectOnlyWholeFiles(limited.path, free.path);
  }
}

TEST(ToolOutputs, InputsThatCannotBeReadGiveAMessageAndTwo) {
  const std::string songc = ORMEL_SONGC_PATH, songwav = ORMEL_SONGWAV_PATH;
  ScratchFolder folder;
  const std::string dir = folder.path.string(), missing = dir + "/missing.song";
  const struct {
    std::string command, message;
  } cases[] = {
      {songc + " compile " + dir, "ormel-songc: cannot read " + dir + ": Is a directory"},
      {songc + " decompile " + dir, "ormel-songc: cannot read " + dir + ": Is a directory"},
      {songc + " compile " + missing, "ormel-songc: cannot read " + missing + ": No such file or directory"},
      {songwav + " " + dir + "/out.wav --song " + dir, "ormel-songwav: cannot read " + dir + ": Is a directory"},
      {songwav + " " + dir + "/out.wav --song " + missing,
       "ormel-songwav: cannot read " + missing + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const ToolRun run = shell(c.command);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, c.message + "\n");
  }
  EXPECT_TRUE(folderNames(folder.path).empty());
}

}  // namespace
