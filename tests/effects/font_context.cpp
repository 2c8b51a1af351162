#include "effects/font_context.h"

#include <GL/gl.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "support/gl_context.h"

void FontContextTest::SetUp() {
  static ormel_test::GlContext context(kWidth, kHeight);
  ASSERT_TRUE(context.ok()) << "no GL context: is DISPLAY set to a running X server?";
  glViewport(0, 0, kWidth, kHeight);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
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

LitArea litArea(int x0, int y0, int x1, int y1) {
  const std::vector<unsigned char> rgb = ormel_test::readBackBufferRgb(0, 0, kWidth, kHeight);
  LitArea area;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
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

void saveFrame(const std::string& name) {
  const int w = kWidth, h = kHeight;
  const std::vector<unsigned char> rgb = ormel_test::readBackBufferRgb(0, 0, w, h);
  std::filesystem::create_directories("test-output");
  const std::string path = "test-output/" + name + ".png";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = h - 1; y >= 0; --y) png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * w * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}
