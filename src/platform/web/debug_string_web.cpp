#include <emscripten.h>

#include "platform/api/backend.h"

namespace platform {

namespace {
EM_JS(int, ormel_debug_wanted, (), { return Module['ormelDebug'] ? 1 : 0; });
EM_JS(void, ormel_debug_string, (const char* text), { console.debug(UTF8ToString(text)); });
}  // namespace

// The debug channel of a page is its console, where a viewer's developer
// tools show it; the page opens it with ?debug=1 (Module.ormelDebug), so
// that a viewer's console is not filled with the synth's load lines.
void systemDebugString(const char* text) {
  if (ormel_debug_wanted()) ormel_debug_string(text);
}
bool systemDebugChannelRead() { return ormel_debug_wanted() != 0; }

}  // namespace platform
