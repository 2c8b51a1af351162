// tool_main.h: what every tool's main does around its work.
//
//     int main(int argc, char** argv) {
//       return toolMain("ormel-songc", [&] { return run(argc, argv); });
//     }
//
// It names the tool for the notices the shared pieces print (a stale
// working file removed: stale_work_names.h), and turns running out of
// memory anywhere in the work on this thread (std::bad_alloc) into
// "ormel-songc: out of memory" and exit status 1, the status of a work
// that failed. Outputs are written through working names, which their
// destructors remove as the exception passes, so nothing is left behind.
#pragma once

#include <cstdio>
#include <new>

// The name given to toolMain, for messages; "ormel" before it runs.
const char* toolName();
void setToolName(const char* name);

constexpr int kExitOutOfMemory = 1;

template <typename Work>
int toolMain(const char* name, Work work) {
  setToolName(name);
  try {
    return work();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", name);
    return kExitOutOfMemory;
  }
}
