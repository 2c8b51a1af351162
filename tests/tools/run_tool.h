// run_tool.h: runs a tool as a user would, a child process of the test,
// and keeps its exit status and standard error (its output is dropped).
//
//     ToolRun run = runTool(ORMEL_SONGC_PATH, {"compile", "x.song"});
//     EXPECT_EQ(run.status, 2);
//     EXPECT_NE(run.errors.find("cannot read"), std::string::npos);
//
// A test's scratch folder lives under testing::TempDir() (the build tree,
// as CTest runs the tests).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ToolRun {
  int status;  // the exit status, -1 when the tool died of a signal or did not start
  std::string errors;
};

ToolRun runTool(const std::string& program, const std::vector<std::string>& args);

// An environment variable set (value null: removed) for the tools run while
// the object lives, then put back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_, saved_;
  bool hadValue_ = false;
};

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
