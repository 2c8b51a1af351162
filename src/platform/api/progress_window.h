// progress_window.h: a small window with a title and a percentage bar.
//
//     auto w = platform::ProgressWindow::open("PRGESS", "Progress", 300, 50);
//     w->setTitle("Precalcing music... 40% done");
//     w->setPercent(40);                // repaints at once
//     w->pumpMessages();
//     w.reset();                        // closes it
//
// The window is centred on the desktop and has no parent. The bar fills
// the client area's left part, percent of its width, in RGB(0, 128, 255)
// and the rest in RGB(64, 0, 0). Closing it by the window manager hides
// it; the work it shows goes on. Another display of the same calls (a
// progress line on a tool's terminal) derives from ProgressWindow too.
#pragma once

#include <memory>

namespace platform {

class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  // The platform's own window; none when no window can be opened (no
  // display) or the platform has no second window (a page). Each backend
  // folder defines it.
  static std::unique_ptr<ProgressWindow> open(const char* windowClass, const char* title, int width,
                                              int height);

  virtual void setTitle(const char* title) = 0;
  virtual void setPercent(int percent) = 0;
  virtual int percent() const = 0;
  // Handles every pending event of the window.
  virtual void pumpMessages() = 0;
};

}  // namespace platform
