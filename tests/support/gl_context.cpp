/*
 * Opens a GL context through the platform layer on a backend each GlContext owns, and takes it
 * down again. GlTest holds one per test, from SetUp to TearDown; readBackBufferRgb reads from
 * whichever context is current.
 */
#include "support/gl_context.h"

#include "platform/api/gl_api.h"

namespace ormel_test {

GlContext::GlContext(int width, int height) {
  platform::setBackend(&backend_);
  platform::WindowDesc desc;
  desc.title = "ormel test";
  desc.width = width;
  desc.height = height;
  // Each step builds on the one before it, so the chain stops at the first failure and ok_ stays
  // false.
  ok_ = platform::registerWindowClass() && platform::createWindow(desc) &&
        platform::acquireDeviceContext() && platform::choosePixelFormat(desc.pixelFormat) &&
        platform::setPixelFormat() && platform::createGlContext() &&
        platform::makeContextCurrent();
  if (ok_) glViewport(0, 0, width, height);
}

// Undoes the constructor's steps in reverse order; the backend goes last, as the calls above still
// need it.
GlContext::~GlContext() {
  platform::releaseContextCurrent();
  platform::deleteGlContext();
  platform::destroyWindow();
  platform::unregisterWindowClass();
  platform::setBackend(nullptr);
}

void GlTest::SetUp() {
  context_ = std::make_unique<GlContext>();
  ASSERT_TRUE(context_->ok()) << "no GL context: is DISPLAY set to a running X server?";
#ifdef ORMEL_GL_LAYER
  unsupportedBefore_ = gl_layer::counters().unsupported;
#endif
}

// Over the layer, a test fails when it made a call the layer does not do
// as GL does (the layer says which on standard error).
void GlTest::TearDown() {
#ifdef ORMEL_GL_LAYER
  EXPECT_EQ(gl_layer::counters().unsupported, unsupportedBefore_) << "the GL layer reported unsupported calls";
#endif
  context_.reset();
}

std::vector<unsigned char> readBackBufferRgb(int x, int y, int width, int height) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  glReadBuffer(GL_BACK);
  // The default alignment of 4 would pad a 5-pixel row from 15 bytes to 16 and overrun rgb.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

}  // namespace ormel_test
