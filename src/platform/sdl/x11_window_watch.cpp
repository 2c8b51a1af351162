/*
 * Learns from X errors that one X11 window has gone. onError compares each error's resource with
 * the id set by watchWindow and notes a match in gLost, which watchedWindowLost checks against the
 * id still watched.
 */
#include "platform/sdl/x11_window_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstring>

namespace platform::x11 {

namespace {

std::atomic<unsigned long> gWatched{0};  // X11 window ids
std::atomic<unsigned long> gLost{0};
XErrorHandler gXlibHandler = nullptr;

int onError(Display* display, XErrorEvent* error) {
  if (gLost.load() != 0) return 0;
  const unsigned long watched = gWatched.load();
  if (watched != 0 && error->resourceid == watched &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    gLost.store(watched);
    return 0;
  }
  return gXlibHandler(display, error);
}

}  // namespace

void installErrorHandler() {
  static bool installed = false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (installed || !driver || std::strcmp(driver, "x11") != 0) return;
  installed = true;
  XSetErrorHandler(nullptr);  // back to Xlib's own, to learn its address
  gXlibHandler = XSetErrorHandler(onError);
}

void watchWindow(SDL_Window* window) {
  // Cleared first, so a null window, a failed query or another video driver leaves nothing
  // watched.
  gWatched.store(0);
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the caller's SDL version filled in beforehand.
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    gWatched.store(info.info.x11.window);
}

bool watchedWindowLost() {
  const unsigned long watched = gWatched.load();
  // gLost keeps its id for good; watching nullptr still turns this false.
  return watched != 0 && gLost.load() == watched;
}

}  // namespace platform::x11
