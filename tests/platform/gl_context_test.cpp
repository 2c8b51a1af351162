// The hidden test window must carry the pixel format the demo asks for, and
// its back buffer must hold what was drawn until the swap.
#include "platform/api/gl_api.h"
#include "support/gl_context.h"

namespace {

// Checks the window and context that the GlTest fixture provides: the pixel format obtained
// against the one requested, the drawn frame up to the swap, and the lookup of GL entry points.
// The tests reach the platform layer through the fixture's backend, which records the request,
// runs a hook before the swap and can hide a function by name.
class HiddenWindow : public ormel_test::GlTest {};

TEST_F(HiddenWindow, HasDoubleBufferedRgbWithAtLeast24DepthBits) {
  GLint depth = 0, red = 0, green = 0, blue = 0, stencil = -1;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_RED_BITS, &red);
  glGetIntegerv(GL_GREEN_BITS, &green);
  glGetIntegerv(GL_BLUE_BITS, &blue);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  EXPECT_GE(depth, 24);  // a minimum: llvmpipe offers 32
  EXPECT_EQ(red, 8);
  EXPECT_EQ(green, 8);
  EXPECT_EQ(blue, 8);
  EXPECT_EQ(stencil, 0);
#ifndef ORMEL_GL_LAYER  // GLES has no such query; the format asked for is checked below
  GLboolean doubleBuffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
  EXPECT_TRUE(doubleBuffered);
#endif

  const platform::PixelFormat& asked = backend().requestedPixelFormat();
  EXPECT_EQ(asked.alphaBits, 0);
  EXPECT_EQ(asked.stencilBits, 0);
  EXPECT_EQ(asked.depthBits, 24);
  EXPECT_TRUE(asked.doubleBuffer);

  int width = 0, height = 0;
  platform::getClientSize(&width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
}

TEST_F(HiddenWindow, BackBufferKeepsTheFrameUntilTheSwap) {
  int seenBeforeSwap = -1;
  // The hook reads the green byte of a pixel outside the scissored corner; -1 would mean that it
  // never ran.
  backend().setBeforeSwap([&] { seenBeforeSwap = ormel_test::readBackBufferRgb(320, 240, 1, 1)[1]; });
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // glClear obeys the scissor box, so only the two lowest-left pixels turn red and the third stays
  // green.
  glScissor(0, 0, 2, 1);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  EXPECT_EQ(ormel_test::readBackBufferRgb(0, 0, 3, 1),
            (std::vector<unsigned char>{255, 0, 0, 255, 0, 0, 0, 255, 0}));
  platform::swapBuffers();
  EXPECT_EQ(seenBeforeSwap, 255);
}

TEST_F(HiddenWindow, FindsTheMultitextureEntryPointUnlessHidden) {
#ifdef ORMEL_GL_LAYER
  GTEST_SKIP() << "the GL layer answers for its own multitexture entry points, which no backend can hide";
#endif
  EXPECT_NE(platform::getProcAddress("glActiveTextureARB"), nullptr);
  backend().hideProc("glActiveTextureARB");
  EXPECT_EQ(platform::getProcAddress("glActiveTextureARB"), nullptr);
  EXPECT_NE(platform::getProcAddress("glMultiTexCoord2fARB"), nullptr);
}

}  // namespace
