#include <windows.h>

#include "platform/api/backend.h"

namespace platform {

void systemDebugString(const char* text) { OutputDebugStringA(text); }
// A debugger or a debug monitor may be listening, or nobody: the show's
// backend attaches the channel as the debug sink (win32_backend.cpp).
bool systemDebugChannelRead() { return false; }

}  // namespace platform
