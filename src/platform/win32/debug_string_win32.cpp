#include <windows.h>

#include "platform/api/backend.h"

namespace platform {

void systemDebugString(const char* text) { OutputDebugStringA(text); }
// Not only an attached debugger reads the debug strings: a debug monitor
// shows every process's at any time, without the process knowing. So the
// lines are always written, as the page writes its console's.
bool systemDebugChannelRead() { return true; }

}  // namespace platform
