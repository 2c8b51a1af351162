// backend.h: what stands behind the platform operations, and what a
// backend folder must define.
//
// The free functions of window.h, input.h, clock.h and message_box.h all
// forward to one process-wide Backend (core/backend.cpp). By default that
// is the build's own (platformBackend below: SDL on Linux, Win32 on
// Windows, the page in a browser), which shows a real window; tests and
// the capture tools install a VirtualBackend (virtual/virtual_backend.h)
// instead, which wraps a hidden native backend, keeps a fixed-step clock
// and plays key scripts:
//
//     platform::VirtualBackend virtualBackend;
//     platform::setBackend(&virtualBackend);
//     ...                                   // open, draw, close
//     platform::setBackend(nullptr);        // back to the build's own
//
// Every window-opening and closing step is its own operation, reporting
// success, so that the window framework can show its message for exactly
// the step that failed. What a GL context needs on every backend happens
// in the forwarders, not in the backends: a new context's buffers are
// cleared (and the GL layer starts over) when it is first made current,
// the layer draws what it holds before each swap, and it answers for the
// entry points it stands in for.
//
// The backend contract. A backend is a folder of src/platform/ with a
// CMakeLists.txt; src/platform/CMakeLists.txt adds core/, virtual/, the
// build's backend folder and, on a POSIX system, posix/. Between them
// (posix/ gives threads, child processes, the debug string and the
// FreeType font of sdl/) the folders define:
//
//   platformBackend, makeNativeBackend          this file: the Backend class
//   systemDebugString, systemDebugChannelRead   this file
//   openSoundDevice                             sound_device.h
//   Thread::start, Thread::join,                thread.h
//     sleepMilliseconds, threadsAvailable
//   ProgressWindow::open                        progress_window.h
//   buildOutlineGlyphs                          outline_font.h
//   runFrameLoop                                frame_loop.h (a desktop adds
//                                                 core/frame_loop_desktop.cpp)
//   process.h but windowsCommandLine            process.h (desktops only)
//
// The first column's functions that need no window system (threads, child
// processes, the debug string) go into ormel_platform_base, the rest into
// ormel_platform (see src/platform/CMakeLists.txt).
#pragma once

#include <cstdint>
#include <memory>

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
  // The driver's entry point; the GL layer's own are added by the forwarder.
  virtual void* getProcAddress(const char* name) = 0;
  virtual void* nativeWindow() = 0;

  virtual bool pollEvent(Event* event) = 0;

  virtual std::uint64_t counter() = 0;
  virtual std::uint64_t counterFrequency() = 0;

  virtual MessageAnswer showMessageBox(const char* text, const char* caption,
                                       MessageButtons buttons, MessageIcon icon) = 0;
};

// The backend in use; the build's own unless another one was installed.
Backend& backend();
// Installs a backend (nullptr restores the build's own). The caller keeps
// ownership and must switch away before destroying it.
void setBackend(Backend* backend);

// --- defined by the build's backend folder --------------------------------

struct BackendOptions {
  // For the virtual backend: windows are never shown, fullscreen requests
  // never change the real display, the viewer's input is not taken, and a
  // video driver without a screen will do.
  bool hidden = false;
};

// The build's own backend, made on first use and never destroyed: when the
// window system's connection breaks, Xlib ends the process from inside a
// call, and a destructor that then talked to the dead connection would
// wait for it forever.
Backend& platformBackend();
// Another backend of the build's kind, for the virtual backend to wrap.
std::unique_ptr<Backend> makeNativeBackend(const BackendOptions& options);

// The system's own channel for debug strings (a debugger's output window
// on Windows, the console of a page; none on Linux), and whether something
// reads it (a page that asks; on Windows the show attaches it as its sink
// instead), so that writers format their lines even without a sink.
void systemDebugString(const char* text);
bool systemDebugChannelRead();

}  // namespace platform
