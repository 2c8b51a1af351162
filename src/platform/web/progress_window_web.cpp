#include "platform/api/progress_window.h"

namespace platform {

// A page has no second window; the page shows its own progress instead.
std::unique_ptr<ProgressWindow> ProgressWindow::open(const char*, const char*, int, int) { return nullptr; }

}  // namespace platform
