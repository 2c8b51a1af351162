// win32_backend.h: the platform operations on the Win32 window system, WGL
// and GDI.
//
// It is the backend in use on Windows unless another one is installed
// (backend.h). Each step of window.h is the Win32 call of the same name:
//
//     registerWindowClass   RegisterClassA "OpenGL" (own DC, redraw on resize)
//     changeDisplayMode     ChangeDisplaySettingsA, width, height and bits, CDS_FULLSCREEN
//     createWindow          CreateWindowExA: a popup for fullscreen (and for the
//                           hidden window), else an overlapped window sized so
//                           its client area is width x height
//     acquireDeviceContext  GetDC
//     choosePixelFormat     ChoosePixelFormat for a PIXELFORMATDESCRIPTOR
//     setPixelFormat        SetPixelFormat
//     createGlContext       wglCreateContext, makeContextCurrent wglMakeCurrent
//
// The window procedure turns key-down and key-up messages, the system
// keys' (Alt+key, F10) among them, into events, answers a close request
// (Alt+F4 included) with the quit message and keeps the screen saver and
// monitor power-off from starting; pollEvent drains the thread's
// message queue (translate, dispatch) until it has an event to hand out.
// Under wine, the X11 window behind the window destroyed by another X
// client is a close request too. Message boxes are owned by the window
// while it exists and get their texts in Windows-1252 (windows_1252.h).
// The backend of the show, when it registers its window class, hides a
// console made for the process alone (started from Explorer) and attaches
// the system's debug strings as the debug sink (debug_output.h). A hidden
// backend (behind the virtual backend) never shows its windows and never
// changes the display mode.
#pragma once

#include <cstdint>

#include "platform/api/backend.h"
#include "platform/core/event_queue.h"

struct HWND__;

namespace platform {

class Win32Backend : public Backend {
 public:
  explicit Win32Backend(const BackendOptions& options = {});
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;
  ~Win32Backend() override;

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

 private:
  // The WNDPROC of the class, spelled without windows.h.
  static std::intptr_t __stdcall windowProcedure(HWND__* window, unsigned message,
                                                 std::uintptr_t wParam, std::intptr_t lParam);
  // Looks whether wine's X11 window is gone; the GL context is then
  // released, so that nothing more is drawn into it, and no swap follows.
  void noticeLostX11Window();
  // The same after wine has handled the X11 events that came in; whether
  // the window is lost.
  bool lookForLostX11Window();

  const bool hidden_;
  bool classRegistered_ = false;
  bool modeChanged_ = false;
  void* window_ = nullptr;        // HWND
  void* deviceContext_ = nullptr; // HDC
  void* glContext_ = nullptr;     // HGLRC
  int pixelFormat_ = 0;
  bool hasX11Window_ = false;       // shown as an X11 window of wine's
  bool x11WindowLost_ = false;      // which another X client destroyed
  bool x11WindowLossHeard_ = false; // as a close request
  EventQueue queue_;  // from the window procedure, for pollEvent
};

}  // namespace platform
