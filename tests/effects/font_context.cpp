/*
 * Gives drawing tests a known GL state and reads their results from the back buffer. One
 * process-wide context serves each test, so SetUp must undo whatever the previous test left in it.
 * The readers then copy the whole 640 x 480 frame as packed RGB, bottom row first, and reduce,
 * measure or flip it.
 */
#include "effects/font_context.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/api/gl_api.h"
#include "support/gl_context.h"
#include "support/golden_image.h"

void FontContextTest::SetUp() {
  static ormel_test::GlContext context(kWidth, kHeight);
  ASSERT_TRUE(context.ok()) << "no GL context: is DISPLAY set to a running X server?";
  glViewport(0, 0, kWidth, kHeight);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  // glClear honours the depth mask, so with writes left off the clear below would keep the
  // previous test's depths.
  glDepthMask(GL_TRUE);
  // The show culls back faces from start-up on; letters must survive that.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<unsigned char> grabRed() {
  const std::vector<unsigned char> rgb =
      ormel_test::readBackBufferRgb(0, 0, kWidth, kHeight);
  std::vector<unsigned char> red(rgb.size() / 3);
  for (std::size_t i = 0; i < red.size(); ++i) red[i] = rgb[3 * i];
  return red;
}

// The right and top limits are exclusive and nothing is clipped, so the rectangle must lie inside
// the frame. With no lit pixel, count stays 0 and left (640) exceeds right (-1).
LitArea litArea(int x0, int y0, int x1, int y1) {
  const std::vector<unsigned char> rgb = ormel_test::readBackBufferRgb(0, 0, kWidth, kHeight);
  LitArea area;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // Pixel (2, 1) starts at byte 3 * (1 * 640 + 2) = 1926.
      const unsigned char* p = &rgb[3 * (static_cast<std::size_t>(y) * kWidth + x)];
      const int v = std::max({p[0], p[1], p[2]});
      if (v == 0) continue;
      ++area.count;
      area.left = std::min(area.left, x);
      area.right = std::max(area.right, x);
      area.bottom = std::min(area.bottom, y);
      area.top = std::max(area.top, y);
      area.brightest = std::max(area.brightest, v);
    }
  }
  return area;
}

std::vector<unsigned char> frameTopFirst() {
  const std::vector<unsigned char> rgb = ormel_test::readBackBufferRgb(0, 0, kWidth, kHeight);
  // GL reads the bottom row first; pictures start at the top.
  const std::size_t stride = static_cast<std::size_t>(kWidth) * 3;
  std::vector<unsigned char> topFirst(rgb.size());
  for (int y = 0; y < kHeight; ++y)
    std::copy_n(rgb.data() + stride * (kHeight - 1 - y), stride, topFirst.data() + stride * y);
  return topFirst;
}

void saveFrame(const std::string& name) {
  std::filesystem::create_directories("test-output");
  const std::string path = "test-output/" + name + ".png";
  // A failed write ends only this function; the calling test is marked failed but runs on.
  ASSERT_TRUE(ormel_test::writePngRgb(path, kWidth, kHeight, frameTopFirst())) << path;
}
