// sdl_backend.h: the platform operations on SDL2 (X11 or Wayland).
//
// It is the backend in use unless another one is installed (backend.h), so
// the demo reaches it through the free functions of window.h and the rest;
// an instance of its own serves where SDL is wanted whatever is installed,
// and a hidden one stands behind the virtual backend:
//
//     platform::SdlBackend sdl;
//     int code = platform::SdlBackend::virtualKeyOf(SDLK_a);  // 'A'
//     if (sdl.registerWindowClass()) { ... sdl.unregisterWindowClass(); }
//     platform::SdlBackend hidden(platform::BackendOptions{.hidden = true});
//
// The window class is SDL's video subsystem: registering it initialises
// video (once per process; it stays up until exit), and the screen saver
// stays off while it is up, as is SDL's default. A fullscreen mode is
// granted only when the display lists exactly width x height with four
// bytes per pixel; the
// window then goes fullscreen in that mode when it is created. SDL binds
// the pixel format to the window when it creates it, so the GL attributes
// are set from WindowDesc::pixelFormat just before, and the device-context
// and set-pixel-format steps have nothing left to do. When there is no
// screen, SDL falls back on its offscreen or dummy driver by itself; the
// window class is then refused (nobody would see the show), unless the
// SDL_VIDEODRIVER environment variable asked for that driver. A hidden
// backend's windows are never shown and never go fullscreen, and it takes
// SDL's offscreen driver when there is no display at all. The backend of the
// show ends it, as a close request does, when its X11 window is destroyed
// by another X client (x11_window_watch.h) and on SIGTERM or SIGINT; a
// second signal ends the process at once.
#pragma once

#include "platform/api/backend.h"

struct SDL_Window;

namespace platform {

// Printed on standard error, before anything else, when a window is asked
// for and neither DISPLAY nor WAYLAND_DISPLAY is set.
inline constexpr const char* kNoDisplayMessage =
    "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set). To record the show to a video "
    "instead, run ormel-capture show.mp4 (beside this program), or ./run.sh in the source tree, which "
    "does that on a machine without a display.\n";

class SdlBackend : public Backend {
 public:
  explicit SdlBackend(const BackendOptions& options = {});
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;
  ~SdlBackend() override;

  bool registerWindowClass() override;
  bool unregisterWindowClass() override;
  bool changeDisplayMode(int width, int height, int bitsPerPixel) override;
  void restoreDisplayMode() override;
  void showCursor(bool shown) override;
  bool createWindow(const WindowDesc& desc) override;
  bool destroyWindow() override;
  bool acquireDeviceContext() override;
  bool releaseDeviceContext() override;
  bool choosePixelFormat(const PixelFormat& format) override;
  bool setPixelFormat() override;
  bool createGlContext() override;
  bool deleteGlContext() override;
  bool makeContextCurrent() override;
  bool releaseContextCurrent() override;
  void showWindow() override;

  void setTitle(const char* title) override;
  void getClientSize(int* width, int* height) override;
  void swapBuffers() override;
  void* getProcAddress(const char* name) override;
  void* nativeWindow() override;

  bool pollEvent(Event* event) override;

  std::uint64_t counter() override;
  std::uint64_t counterFrequency() override;

  MessageAnswer showMessageBox(const char* text, const char* caption, MessageButtons buttons,
                               MessageIcon icon) override;

  // The virtual-key code of an SDL key code, 0 for keys without one.
  static int virtualKeyOf(int sdlKey);

 private:
  const bool hidden_;
  bool videoReady_ = false;
  bool modeGranted_ = false;
  int modeWidth_ = 0;
  int modeHeight_ = 0;
  std::uint32_t modeFormat_ = 0;
  int modeRefresh_ = 0;
  SDL_Window* window_ = nullptr;
  bool windowLossHeard_ = false;  // its destruction from outside, reported
  void* context_ = nullptr;
};

}  // namespace platform
