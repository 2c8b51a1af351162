#include "platform/progress_window.h"

namespace platform {

namespace {
ProgressWindow::Opener gOpener = nullptr;
}  // namespace

// A page has no second window; the page shows its own progress instead.
std::unique_ptr<ProgressWindow> ProgressWindow::open(const char* windowClass, const char* title, int width,
                                                     int height) {
  if (gOpener) return gOpener(windowClass, title, width, height);
  return nullptr;
}

void ProgressWindow::setOpener(Opener opener) { gOpener = opener; }

}  // namespace platform
