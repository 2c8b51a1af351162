#include "tool_main.h"

namespace {
const char* gToolName = "ormel";
}  // namespace

const char* toolName() { return gToolName; }

void setToolName(const char* name) { gToolName = name; }
