// backend.h: what stands behind the platform operations.
//
// The free functions of window.h, input.h, clock.h and message_box.h all
// forward to one process-wide Backend. By default that is the platform's
// own (platformBackend below: SDL on Linux, Win32 on Windows, the page in a
// browser), which shows a real window; tests and the capture tools install a VirtualBackend
// (virtual_backend.h) instead, which keeps the window hidden, runs a
// fixed-step clock and plays key scripts:
//
//     platform::VirtualBackend virtualBackend;
//     platform::setBackend(&virtualBackend);
//     ...                                   // open, draw, close
//     platform::setBackend(nullptr);        // back to the platform's own
//
// Every window-opening and closing step is its own operation, reporting
// success, so that the window framework can show its message for exactly
// the step that failed.
#pragma once

#include "platform/api/clock.h"
#include "platform/api/input.h"
#include "platform/api/message_box.h"
#include "platform/api/window.h"

namespace platform {

class Backend {
 public:
  virtual ~Backend() = default;

  // Window and GL context, in the order the window framework uses them.
  virtual bool registerWindowClass() = 0;
  virtual bool unregisterWindowClass() = 0;
  virtual bool changeDisplayMode(int width, int height, int bitsPerPixel) = 0;
  virtual void restoreDisplayMode() = 0;
  virtual void showCursor(bool shown) = 0;
  virtual bool createWindow(const WindowDesc& desc) = 0;
  virtual bool destroyWindow() = 0;
  virtual bool acquireDeviceContext() = 0;
  virtual bool releaseDeviceContext() = 0;
  virtual bool choosePixelFormat(const PixelFormat& format) = 0;
  virtual bool setPixelFormat() = 0;
  virtual bool createGlContext() = 0;
  virtual bool deleteGlContext() = 0;
  virtual bool makeContextCurrent() = 0;
  virtual bool releaseContextCurrent() = 0;
  virtual void showWindow() = 0;

  virtual void setTitle(const char* title) = 0;
  virtual void getClientSize(int* width, int* height) = 0;
  virtual void swapBuffers() = 0;
  virtual void* getProcAddress(const char* name) = 0;
  virtual void* nativeWindow() = 0;

  virtual bool pollEvent(Event* event) = 0;

  virtual std::uint64_t counter() = 0;
  virtual std::uint64_t counterFrequency() = 0;

  virtual MessageAnswer showMessageBox(const char* text, const char* caption,
                                       MessageButtons buttons, MessageIcon icon) = 0;
};

// The backend in use; the platform's own unless another one was installed.
Backend& backend();
// Installs a backend (nullptr restores the platform's own). The caller
// keeps ownership and must switch away before destroying it.
void setBackend(Backend* backend);
// The platform's own backend (SDL on Linux, Win32 on Windows, the page in a
// browser), made on first use; each backend's source file defines it.
Backend& platformBackend();

}  // namespace platform
