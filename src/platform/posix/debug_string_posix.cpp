#include "platform/api/backend.h"

namespace platform {

// A POSIX system has no channel for debug strings: only the sink hears them.
void systemDebugString(const char*) {}
bool systemDebugChannelRead() { return false; }

}  // namespace platform
