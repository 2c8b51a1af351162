// tool_main.h: what every tool's main does around its work.
//
//     int main(int argc, char** argv) {
//       return toolMain("ormel-songc", [&] { return run(argc, argv); });
//     }
//
// It names the tool for the notices the shared pieces print (a stale
// working file removed: stale_work_names.h), and turns running out of
// memory (std::bad_alloc) into "ormel-songc: out of memory" and exit
// status 1, the status of a work that failed. On the main thread the
// outputs' working names are removed by their destructors as the
// exception passes, so nothing is left behind; on another thread (a frame
// writer, the music's pre-render), where nothing can unwind the work, the
// process still ends with the message and status 1, and its working files
// are swept by the next run.
#pragma once

#include <cstdio>
#include <exception>
#include <new>

// The name given to toolMain, for messages; "ormel" before it runs.
const char* toolName();
void setToolName(const char* name);

constexpr int kExitOutOfMemory = 1;

// Installed by toolMain: an exception that ends a thread ends the process
// with the message when it is std::bad_alloc, and aborts as usual otherwise.
void endOnOutOfMemory();

template <typename Work>
int toolMain(const char* name, Work work) {
  setToolName(name);
  std::set_terminate(endOnOutOfMemory);
  try {
    return work();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", name);
    return kExitOutOfMemory;
  }
}
