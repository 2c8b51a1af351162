#include "run_tool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

ToolRun runTool(const std::string& command) {
  const fs::path errors = fs::path(testing::TempDir()) / ("tool-" + std::to_string(getpid()) + ".err");
  const std::string line = "( " + command + " ) >/dev/null 2>'" + errors.string() + "'";
  const int raw = std::system(line.c_str());
  std::ifstream in(errors);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  fs::remove(errors);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text};
}

ScratchFolder::ScratchFolder() {
  static int made = 0;
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  path = fs::path(testing::TempDir()) / (std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                                         std::to_string(getpid()) + "-" + std::to_string(++made));
  fs::remove_all(path);
  fs::create_directories(path);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

std::vector<std::string> folderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
