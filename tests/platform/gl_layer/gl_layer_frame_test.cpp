// What only the layer does: the clear that starts a frame waits for the
// frame's first drawing, so a page that shows its canvas when the frame
// callback returns shows the finished frame (read back with GLES itself,
// past the layer); and what it does not do is said, once, by name.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <string>

#include "platform/gl_layer/gl_layer.h"
#include "support/gl_context.h"

namespace {

constexpr unsigned kColourAndDepth = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;

std::array<int, 3> glesPixel(int x, int y) {
  std::array<unsigned char, 4> rgba{};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return {rgba[0], rgba[1], rgba[2]};
}

void whiteSquareAtTheLowerLeft() {
  gl_layer::color3f(1, 1, 1);
  gl_layer::begin(0x0007);  // GL_QUADS
  gl_layer::vertex2f(-1, -1);
  gl_layer::vertex2f(-0.5f, -1);
  gl_layer::vertex2f(-0.5f, -0.5f);
  gl_layer::vertex2f(-1, -0.5f);
  gl_layer::end();
}

class GlLayerFrames : public ormel_test::GlTest {};

TEST_F(GlLayerFrames, TheClearAfterAFrameWaitsForTheFramesFirstDrawing) {
  gl_layer::clearColor(1, 0, 0, 1);
  gl_layer::clear(kColourAndDepth);
  gl_layer::flush();
  EXPECT_EQ(glesPixel(320, 240), (std::array<int, 3>{255, 0, 0})) << "before any frame ends, clears run at once";

  gl_layer::clearColor(0, 0, 1, 1);
  gl_layer::clear(kColourAndDepth);
  EXPECT_EQ(glesPixel(320, 240), (std::array<int, 3>{255, 0, 0})) << "the handed-over frame stays";

  gl_layer::clearColor(0, 1, 0, 1);  // changes nothing in the waiting clear
  whiteSquareAtTheLowerLeft();
  gl_layer::flush();
  EXPECT_EQ(glesPixel(320, 240), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(glesPixel(10, 10), (std::array<int, 3>{255, 255, 255}));

  // A frame with nothing drawn still ends cleared.
  gl_layer::clear(kColourAndDepth);
  gl_layer::flush();
  EXPECT_EQ(glesPixel(10, 10), (std::array<int, 3>{0, 255, 0}));
}

TEST_F(GlLayerFrames, ClearsWithinAFrameRunAtOnce) {
  gl_layer::flush();
  gl_layer::clearColor(0, 0, 1, 1);
  gl_layer::clear(kColourAndDepth);  // waits
  whiteSquareAtTheLowerLeft();
  gl_layer::clearColor(1, 0, 0, 1);
  gl_layer::clear(kColourAndDepth);  // the render target's clear, mid-frame
  EXPECT_EQ(glesPixel(10, 10), (std::array<int, 3>{255, 0, 0}));
}

// Its own context: the fixture requires that nothing is reported.
TEST(GlLayerReports, WhatTheLayerDoesNotDoIsReportedOnceByName) {
  ormel_test::GlContext context;
  ASSERT_TRUE(context.ok());
  constexpr unsigned kNormalize = 0x0BA1, kTextureEnv = 0x2300, kTextureEnvMode = 0x2200, kBlend = 0x0BE2;
  const unsigned before = gl_layer::counters().unsupported;
  testing::internal::CaptureStderr();
  gl_layer::enable(kNormalize);
  gl_layer::enable(kNormalize);
  gl_layer::texEnvi(kTextureEnv, kTextureEnvMode, static_cast<int>(kBlend));
  gl_layer::disable(kNormalize);  // off is GL's default: nothing to say
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said,
            "GL layer: not supported: glEnable(GL_NORMALIZE)\n"
            "GL layer: not supported: glTexEnv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND)\n");
  EXPECT_EQ(gl_layer::counters().unsupported, before + 2);
}

}  // namespace
