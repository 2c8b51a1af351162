/*
 * Passes debug text to the system's channel, when that is read, and to an optional sink.
 */
#include "platform/api/debug_output.h"

#include <atomic>

#include "platform/api/backend.h"

namespace platform {

namespace {
std::atomic<DebugSink> gSink{nullptr};
}  // namespace

void setDebugSink(DebugSink sink) { gSink.store(sink); }

bool debugOutputShown() { return gSink.load() != nullptr || systemDebugChannelRead(); }

void debugOutput(const char* text) {
  if (systemDebugChannelRead()) systemDebugString(text);
  // Loaded once, so a concurrent setDebugSink(nullptr) cannot null the pointer between test and
  // call.
  if (DebugSink sink = gSink.load()) sink(text);
}

}  // namespace platform
