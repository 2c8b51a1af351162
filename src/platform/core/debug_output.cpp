#include "platform/api/debug_output.h"

#include <atomic>

namespace platform {

// The system's own channel for debug strings, of the platform's backend
// files (debug_string_*.cpp): a debugger's output window on Windows.
void systemDebugString(const char* text);

namespace {
std::atomic<DebugSink> gSink{nullptr};
}  // namespace

void setDebugSink(DebugSink sink) { gSink.store(sink); }

bool debugOutputShown() { return gSink.load() != nullptr; }

void debugOutput(const char* text) {
  systemDebugString(text);
  if (DebugSink sink = gSink.load()) sink(text);
}

}  // namespace platform
