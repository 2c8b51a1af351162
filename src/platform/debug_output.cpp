/*
 * Passes debug text to one process-wide sink, or drops it while none is set.
 */
#include "platform/debug_output.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<DebugSink> gSink{nullptr};
}  // namespace

void setDebugSink(DebugSink sink) { gSink.store(sink); }

bool debugOutputShown() { return gSink.load() != nullptr; }

void debugOutput(const char* text) {
  // One load serves both test and call.
  if (DebugSink sink = gSink.load()) sink(text);
}

}  // namespace platform
