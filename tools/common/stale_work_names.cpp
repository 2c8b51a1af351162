#include "stale_work_names.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/api/process.h"
#include "tool_main.h"  // toolName

namespace fs = std::filesystem;

namespace {

struct StaleName {
  std::string output;  // the output's file name the working name was made from
  fs::path path;
};

// The process id after `marker` in a name, when only digits follow up to
// the end or a dot; 0 when there is none.
int processIdAfter(const std::string& name, std::size_t at) {
  long id = 0;
  std::size_t i = at;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && id < 1000000000; ++i) id = id * 10 + (name[i] - '0');
  if (i == at || (i < name.size() && name[i] != '.')) return 0;
  return static_cast<int>(id);
}

// The working names in one folder whose process has ended.
std::vector<StaleName> listStale(const fs::path& folder, std::string_view marker) {
  std::vector<StaleName> stale;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.empty() ? "." : folder, ec)) {
    const std::string name = entry.path().filename().string();
    for (std::size_t at = name.find(marker); at != std::string::npos; at = name.find(marker, at + 1)) {
      const int id = processIdAfter(name, at + marker.size());
      // Named as the output was, so that the notice shows what was given.
      if (id > 0 && at > 0 && !platform::processIsAlive(id)) stale.push_back({name.substr(0, at), folder / name});
    }
  }
  return stale;
}

}  // namespace

void removeStaleWorkNames(const std::string& path, std::string_view marker) {
  // The listings live as long as the process; the capture writes its
  // frames from several threads.
  static std::mutex lock;
  static std::map<std::pair<std::string, std::string>, std::vector<StaleName>> listings;
  const std::lock_guard<std::mutex> held(lock);
  const fs::path target(path);
  const fs::path folder = target.parent_path();
  const auto key = std::make_pair(folder.string(), std::string(marker));
  auto listing = listings.find(key);
  if (listing == listings.end()) listing = listings.emplace(key, listStale(folder, marker)).first;
  const std::string output = target.filename().string();
  for (StaleName& name : listing->second) {
    if (name.output != output || name.path.empty()) continue;
    std::error_code ec;
    if (fs::remove_all(name.path, ec) > 0 && !ec)
      std::fprintf(stderr, "%s: removed %s, left by an earlier run that did not finish\n", toolName(),
                   name.path.string().c_str());
    name.path.clear();
  }
}
