// run_tool.h: runs a tool's command line through the shell, as a user
// would, and keeps its exit status and standard error.
//
//     ToolRun run = runTool("ulimit -f 8; " + std::string(ORMEL_SONGC_PATH) + " compile x.song");
//     EXPECT_EQ(run.status, 2);
//     EXPECT_NE(run.errors.find("cannot write"), std::string::npos);
//
// A test's scratch folder lives under testing::TempDir() (the build tree,
// as CTest runs the tests).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ToolRun {
  int status;  // the exit status, -1 when the tool died of a signal
  std::string errors;
};

ToolRun runTool(const std::string& command);

// An empty folder named after the running test, this process and a count,
// removed
// with everything in it when the object goes.
struct ScratchFolder {
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path path;
};

// The names in a folder, sorted.
std::vector<std::string> folderNames(const std::filesystem::path& folder);
