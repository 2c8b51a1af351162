// The free functions of window.h, input.h, clock.h and message_box.h: each
// forwards to the backend in use. The GL context's needs that are the same
// on every backend are met here, once.
#include "platform/api/backend.h"

#include "platform/api/gl_api.h"

namespace platform {

namespace {

Backend* gInstalled = nullptr;

// The GL context opened through these functions: whether there is one, and
// whether it has not been made current yet.
struct ContextState {
  bool alive = false;
  bool fresh = false;
};
ContextState gContext;

// A new context's buffers hold whatever memory the driver gave them: an
// offscreen one never writes them before the show's first frame is drawn
// on top. Clearing them once, with GL's initial clear values (so no state
// changes), makes the first frame the same on every backend, with a display
// and without. The GL layer first forgets the previous context.
void startContext() {
#ifdef ORMEL_GL_LAYER
  gl_layer::resetContext();
#endif
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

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

bool createGlContext() {
  const bool created = backend().createGlContext();
  if (created) gContext = ContextState{true, true};
  return created;
}

bool deleteGlContext() {
  gContext = ContextState{};
  return backend().deleteGlContext();
}

bool makeContextCurrent() {
  if (!backend().makeContextCurrent()) return false;
  if (gContext.fresh) {
    startContext();
    gContext.fresh = false;
  }
  return true;
}

bool releaseContextCurrent() { return backend().releaseContextCurrent(); }
void showWindow() { backend().showWindow(); }
void setTitle(const char* title) { backend().setTitle(title); }
void getClientSize(int* width, int* height) { backend().getClientSize(width, height); }

// The layer draws what it has gathered before the frame is shown.
void swapBuffers() {
#ifdef ORMEL_GL_LAYER
  if (gContext.alive) gl_layer::flush();
#endif
  backend().swapBuffers();
}

// Over the layer the show must call the layer's own multitexture entry
// points (they keep its texture units in step), whatever the driver has.
void* getProcAddress(const char* name) {
#ifdef ORMEL_GL_LAYER
  if (void* own = gl_layer::procAddress(name)) return gContext.alive ? own : nullptr;
#endif
  return backend().getProcAddress(name);
}

void* nativeWindow() { return backend().nativeWindow(); }
bool pollEvent(Event* event) { return backend().pollEvent(event); }
std::uint64_t counter() { return backend().counter(); }
std::uint64_t counterFrequency() { return backend().counterFrequency(); }
MessageAnswer showMessageBox(const char* text, const char* caption, MessageButtons buttons,
                             MessageIcon icon) {
  return backend().showMessageBox(text, caption, buttons, icon);
}

}  // namespace platform
