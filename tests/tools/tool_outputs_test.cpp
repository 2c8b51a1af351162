// Every tool on a full file system, with inputs it cannot read, out of
// memory, interrupted, and beside the working files of earlier runs that
// died: a message and an exit status, never an abort, no final name that
// holds part of a file, and no working file left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/api/process.h"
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

// A tool interrupted half-way (Ctrl-C, a request to terminate) removes its
// working file and ends with the status a shell gives for the signal.
TEST(ToolOutputs, AnInterruptedRenderLeavesNothingAndEndsWithTheSignalsStatus) {
  const struct {
    const char* signal;
    int status;
  } cases[] = {{"INT", 130}, {"TERM", 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    ScratchFolder folder;
    // $1 the tool, $2 the output; the signal comes once the working file is there.
    const std::string script = "\"$1\" \"$2\" --ticks 10000000 & pid=$!; "
                               "while kill -0 $pid 2>/dev/null && ! ls \"$2\".part-* >/dev/null 2>&1; do sleep 0.02; done; "
                               "kill -" + std::string(c.signal) + " $pid; wait $pid";
    const ToolRun run =
        runTool("/bin/sh", {"-c", script, "sh", ORMEL_SONGWAV_PATH, (folder.path / "song.wav").string()});
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.errors.find("ormel-songwav: interrupted; nothing was kept"), std::string::npos) << run.errors;
    EXPECT_TRUE(folderNames(folder.path).empty());
  }
}

// Memory that runs out (here an address-space limit) is a message and
// status 1, not an abort, and leaves no working file.
TEST(ToolOutputs, RunningOutOfMemoryGivesAMessageAndOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
  const std::string songc = ORMEL_SONGC_PATH, songwav = ORMEL_SONGWAV_PATH;
  ScratchFolder inputs;
  // 16 MB of blanks, and a song of 255 x 255 voices of 32 oscillators
  // (about 400 MB, within the budget).
  std::ofstream(inputs.path / "blank.song") << std::string(16 << 20, ' ');
  {
    std::ofstream big(inputs.path / "big.song");
    big << "instrument 0\n";
    for (int l = 0; l < 255; ++l) {
      big << "  layer voices=255\n";
      for (int o = 0; o < 32; ++o) big << "    osc\n";
    }
  }
  const struct {
    const char* name;
    std::string command;
    int megabytes;
    std::string message;
  } cases[] = {
      {"songc reading a large source", songc + " compile IN/blank.song --block OUT/song.bin", 12,
       "ormel-songc: out of memory\n"},
      {"songwav making many voices", songwav + " OUT/song.wav --ticks 2 --song IN/big.song", 200,
       "ormel-songwav: out of memory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder out;
    const ToolRun run =
        shell("prlimit --as=" + std::to_string(c.megabytes << 20) + " " + expand(c.command, out.path, inputs.path));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, c.message);
    EXPECT_TRUE(folderNames(out.path).empty());
  }
}

// The id of a process that has ended.
int deadProcessId() {
  const platform::ProgramRun run = platform::runCaptured("/bin/sh", {"-c", "echo $$"});
  return std::atoi(run.output.c_str());
}

// Working files that dead runs left beside an output are removed (with a
// notice) when the output is written again; those of a running process
// are left to it, and nothing else is touched.
TEST(ToolOutputs, WorkingFilesOfDeadRunsAreRemovedAndThoseOfLiveOnesKept) {
  const std::string songc = ORMEL_SONGC_PATH, songwav = ORMEL_SONGWAV_PATH, dump = ORMEL_DUMP_PATH;
  const std::string capture = ORMEL_CAPTURE_PATH;
  const std::string dead = std::to_string(deadProcessId());
  const std::string live = std::to_string(platform::currentProcessId());
  const std::string source = sourceDir() + "/content/ormel.song";
  const struct {
    const char* name;
    std::string command;
    std::string folder;                 // where the working files lie, in OUT
    std::vector<std::string> leftover;  // working names, PID standing for the process id
    std::string output;                 // what the tool writes there
  } cases[] = {
      {"songc", songc + " compile " + source + " --block OUT/song.bin", "", {"song.bin.part-PID"}, "song.bin"},
      {"songwav", songwav + " OUT/song.wav --ticks 2", "", {"song.wav.part-PID"}, "song.wav"},
      {"dump", dump + " meshes OUT/meshes", "meshes", {"cube.obj.part-PID"}, "cube.obj"},
      {"capture frames", capture + " --quiet --fps 5 --size 16x12 --to 0.4 OUT/show", "",
       {"show.capture-PID", "show.capture-PID.old"}, "show"},
      {"capture video", capture + " --quiet --fps 5 --size 16x12 --to 0.4 OUT/show.mp4", "",
       {"show.mp4.capture-PID.sound", "show.mp4.capture-PID.video"}, "show.mp4"},
  };
  const auto named = [](std::string name, const std::string& pid) { return name.replace(name.find("PID"), 3, pid); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder out;
    const fs::path folder = out.path / c.folder;
    fs::create_directories(folder);
    for (const std::string& name : c.leftover) std::ofstream(folder / named(name, dead)) << "half";
    const std::string kept = named(c.leftover.front(), live), other = "other" + named(c.leftover.front(), dead);
    std::ofstream(folder / kept) << "a running process's";
    std::ofstream(folder / other) << "another output's";
    const ToolRun run = shell(expand(c.command, out.path, out.path));
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const std::string& name : c.leftover) {
      const fs::path stale = folder / named(name, dead);
      EXPECT_FALSE(fs::exists(stale)) << stale;
      EXPECT_NE(run.errors.find("removed " + stale.string() + ", left by an earlier run that did not finish"),
                std::string::npos)
          << run.errors;
    }
    EXPECT_TRUE(fs::exists(folder / c.output));
    EXPECT_EQ(contents(folder / kept), "a running process's");
    EXPECT_EQ(contents(folder / other), "another output's");
  }
}

}  // namespace
