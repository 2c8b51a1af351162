#include <emscripten.h>

#include "platform/api/backend.h"

namespace platform {

namespace {
EM_JS(void, ormel_debug_string, (const char* text), { console.debug(UTF8ToString(text)); });
}  // namespace

// The debug channel of a page is its console, where a viewer's developer
// tools show it, so the lines are always written.
void systemDebugString(const char* text) { ormel_debug_string(text); }
bool systemDebugChannelRead() { return true; }

}  // namespace platform
