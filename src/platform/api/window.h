// window.h: the one window of the process and its GL context.
//
// Opening is a sequence of small steps, each of which may fail on its own;
// the window framework (shell/window_framework.h) runs them in order and
// tells the viewer which one failed:
//
//     platform::WindowDesc desc{"zarntest", 640, 480, false, {}};
//     bool ok = platform::registerWindowClass() && platform::createWindow(desc) &&
//               platform::acquireDeviceContext() &&
//               platform::choosePixelFormat(desc.pixelFormat) &&
//               platform::setPixelFormat() && platform::createGlContext() &&
//               platform::makeContextCurrent();
//     platform::showWindow();
//     ... draw, platform::swapBuffers() ...
//
// Steps that the window system has no counterpart for (a window class, a
// device context) succeed without doing anything on SDL, but can be made
// to fail on the virtual backend.
#pragma once

namespace platform {

// The pixel format the demo asks for: double-buffered RGBA with a depth
// buffer and neither alpha nor stencil bits.
struct PixelFormat {
  int colorBits = 32;
  int alphaBits = 0;
  int depthBits = 24;
  int stencilBits = 0;
  bool doubleBuffer = true;
};

struct WindowDesc {
  const char* title = "";
  int width = 640;
  int height = 480;
  bool fullscreen = false;
  PixelFormat pixelFormat;
};

bool registerWindowClass();
bool unregisterWindowClass();
// Switches the display to width x height at bitsPerPixel for the next
// fullscreen window; false when the display offers no such mode.
bool changeDisplayMode(int width, int height, int bitsPerPixel);
void restoreDisplayMode();
void showCursor(bool shown);
bool createWindow(const WindowDesc& desc);
bool destroyWindow();
bool acquireDeviceContext();
bool releaseDeviceContext();
bool choosePixelFormat(const PixelFormat& format);
bool setPixelFormat();
bool createGlContext();
bool deleteGlContext();
bool makeContextCurrent();
bool releaseContextCurrent();
// Shows the window in front and gives it the keyboard focus.
void showWindow();

void setTitle(const char* title);
// Client area (drawable) in pixels; 0 x 0 when no window exists.
void getClientSize(int* width, int* height);
void swapBuffers();
// A GL entry point by name; nullptr when the driver lacks it.
void* getProcAddress(const char* name);
// The backend's window object, for subsystems that attach to the window.
void* nativeWindow();

}  // namespace platform
