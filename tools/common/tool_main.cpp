/*
 * Keeps the tool's name for messages and supplies the handler for uncaught exceptions.
 */
#include "tool_main.h"

#include <cstdlib>

namespace {
const char* gToolName = "ormel";
}  // namespace

const char* toolName() { return gToolName; }

// Only the pointer is kept, so the string must outlive later toolName calls.
void setToolName(const char* name) { gToolName = name; }

void endOnOutOfMemory() {
  if (const std::exception_ptr pending = std::current_exception()) {
    try {
      std::rethrow_exception(pending);
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "%s: out of memory\n", toolName());
      std::fflush(stderr);
      std::_Exit(kExitOutOfMemory);
    } catch (...) {
    }
  }
  std::abort();
}
