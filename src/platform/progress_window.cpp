/*
 * Opens progress windows through a replaceable opener, falling back to the native window while
 * none is set.
 */
#include "platform/api/progress_window.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<ProgressWindow::Opener> gOpener{nullptr};
}  // namespace

void ProgressWindow::setOpener(Opener opener) { gOpener = opener; }

std::unique_ptr<ProgressWindow> ProgressWindow::open(const char* windowClass, const char* title, int width,
                                                     int height) {
  // One load serves both test and call, so a concurrent setOpener cannot come between.
  if (Opener opener = gOpener.load()) return opener(windowClass, title, width, height);
  return openNativeProgressWindow(windowClass, title, width, height);
}

}  // namespace platform
