#include <windows.h>

namespace platform {

void systemDebugString(const char* text) { OutputDebugStringA(text); }

}  // namespace platform
