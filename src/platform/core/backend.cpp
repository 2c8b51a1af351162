#include "platform/api/backend.h"

namespace platform {

namespace {
Backend* gInstalled = nullptr;
}  // namespace

Backend& backend() { return gInstalled ? *gInstalled : platformBackend(); }
void setBackend(Backend* installed) { gInstalled = installed; }

bool registerWindowClass() { return backend().registerWindowClass(); }
bool unregisterWindowClass() { return backend().unregisterWindowClass(); }
bool changeDisplayMode(int width, int height, int bitsPerPixel) {
  return backend().changeDisplayMode(width, height, bitsPerPixel);
}
void restoreDisplayMode() { backend().restoreDisplayMode(); }
void showCursor(bool shown) { backend().showCursor(shown); }
bool createWindow(const WindowDesc& desc) { return backend().createWindow(desc); }
bool destroyWindow() { return backend().destroyWindow(); }
bool acquireDeviceContext() { return backend().acquireDeviceContext(); }
bool releaseDeviceContext() { return backend().releaseDeviceContext(); }
bool choosePixelFormat(const PixelFormat& format) { return backend().choosePixelFormat(format); }
bool setPixelFormat() { return backend().setPixelFormat(); }
bool createGlContext() { return backend().createGlContext(); }
bool deleteGlContext() { return backend().deleteGlContext(); }
bool makeContextCurrent() { return backend().makeContextCurrent(); }
bool releaseContextCurrent() { return backend().releaseContextCurrent(); }
void showWindow() { backend().showWindow(); }
void setTitle(const char* title) { backend().setTitle(title); }
void getClientSize(int* width, int* height) { backend().getClientSize(width, height); }
void swapBuffers() { backend().swapBuffers(); }
void* getProcAddress(const char* name) { return backend().getProcAddress(name); }
void* nativeWindow() { return backend().nativeWindow(); }
bool pollEvent(Event* event) { return backend().pollEvent(event); }
std::uint64_t counter() { return backend().counter(); }
std::uint64_t counterFrequency() { return backend().counterFrequency(); }
MessageAnswer showMessageBox(const char* text, const char* caption, MessageButtons buttons,
                             MessageIcon icon) {
  return backend().showMessageBox(text, caption, buttons, icon);
}

}  // namespace platform
