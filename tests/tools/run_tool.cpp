/*
 * Runs programs for tests and gives them a temporary environment and folder, each undone by a
 * destructor when the test leaves the scope.
 */
#include "run_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/api/process.h"

namespace fs = std::filesystem;

ToolRun runTool(const std::string& program, const std::vector<std::string>& args) {
  const platform::ProgramRun run = platform::runCaptured(program, args);
  return {run.status, run.errors};
}

ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
  // The old value is copied before the variable changes, as getenv's pointer may not survive that.
  // hadValue_ keeps an empty value apart from an unset one.
  const char* old = std::getenv(name);
  hadValue_ = old != nullptr;
  if (old) saved_ = old;
  platform::setEnvironmentVariable(name_, value);
}

ScopedVariable::~ScopedVariable() { platform::setEnvironmentVariable(name_, hadValue_ ? saved_.c_str() : nullptr); }

ScratchFolder::ScratchFolder() {
  static int made = 0;
  // This is null outside a running test, so a ScratchFolder must be made within one.
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  path = fs::path(testing::TempDir()) / (std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                                         std::to_string(platform::currentProcessId()) + "-" + std::to_string(++made));
  fs::remove_all(path);
  fs::create_directories(path);
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

std::vector<std::string> folderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
