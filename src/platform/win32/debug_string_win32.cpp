#include <windows.h>

#include "platform/api/backend.h"

namespace platform {

void systemDebugString(const char* text) { OutputDebugStringA(text); }
// A debugger may be listening, or nobody.
bool systemDebugChannelRead() { return false; }

}  // namespace platform
