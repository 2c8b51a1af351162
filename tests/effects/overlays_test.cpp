#include "effects/overlays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/api/gl_api.h"
#include "scene/extensions.h"
#include "scene/render_helpers.h"
#include "support/gl_context.h"
#include "texture/texture_handles.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

class OverlaysTest : public ormel_test::GlTest {
 protected:
  void SetUp() override {
    ormel_test::GlTest::SetUp();
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The projection of the effects that use these overlays.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(80.0, static_cast<double>(kWidth) / kHeight, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  // A 256 x 256 texture of one colour.
  GLuint flatTexture(float r, float g, float b, float a) {
    std::vector<float> pixels(256 * 256 * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = r;
      pixels[i + 1] = g;
      pixels[i + 2] = b;
      pixels[i + 3] = a;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_FLOAT, pixels.data());
    return name;
  }
};

std::vector<unsigned char> pixelAt(int x, int y) { return ormel_test::readBackBufferRgb(x, y, 1, 1); }

// Window position of a point at depth z under the 80 degree perspective.
void project(float x, float y, float z, int* wx, int* wy) {
  const float focal = 1.0f / std::tan(40.0f * 3.14159265f / 180.0f);
  const float aspect = static_cast<float>(kWidth) / kHeight;
  *wx = static_cast<int>((1.0f + focal / aspect * x / -z) * kWidth / 2.0f);
  *wy = static_cast<int>((1.0f + focal * y / -z) * kHeight / 2.0f);
}

// Twenty layers use up to ten units (the GL's eight as 7, 7 and 6, or 10
// and 10 over the layer): afterwards each unit but the first is off and as
// GL starts it.
TEST_F(OverlaysTest, EchoLayersRestoreTheStateTheyChange) {
  gTextureHandles.names[kRenderTarget] = flatTexture(1.0f, 1.0f, 1.0f, 1.0f);
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  for (GLboolean depthWrites : {GL_TRUE, GL_FALSE}) {
    glDepthMask(depthWrites);
    glEnable(GL_BLEND);
    drawEchoLayers(4.0f, 0.05f, 20, 0.1f);
    GLboolean mask = !depthWrites;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, depthWrites);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));  // left on, as the show expects
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE);
    for (GLint unit = 1; unit < units; ++unit) {
      SCOPED_TRACE(testing::Message() << "unit " << unit);
      selectTextureUnit(GL_TEXTURE0 + static_cast<GLenum>(unit));
      EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
      GLint modes[2] = {0, 0};
      glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &modes[0]);
      glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &modes[1]);
      EXPECT_EQ(modes[0], GL_MODULATE);
      EXPECT_EQ(modes[1], GL_MODULATE);
      GLfloat constant[4] = {1, 1, 1, 1};
      glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
      EXPECT_EQ(constant[3], 0.0f);
      GLfloat coordinate[4] = {1, 1, 1, 0};
      glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coordinate);
      EXPECT_EQ(coordinate[0], 0.0f);
      EXPECT_EQ(coordinate[1], 0.0f);
    }
    selectTextureUnit(GL_TEXTURE0);
  }
}

// The captured frame goes onto each plane as it is (decal: the capture of
// a buffer without alpha reads opaque), and each of the n planes that
// reaches a pixel lays it over what is behind at the given alpha: on black,
// the pixel ends at c (1 - (1 - alpha)^n), about 0.66 c for ten planes at
// 0.1 (which an 8-bit colour holds as 26/255). A pass lays as many planes
// as the GL has texture units; near the top edge, where the farther planes
// no longer reach (of three at 4.7, 5.2 and 5.7, or of the show's twenty
// from 4.05 to 5.0, whose tops land between rows 468 and 481 under the 80
// degree view), the nearer ones of each pass still show, one by one.
TEST_F(OverlaysTest, EchoLayersStackTheCapturedFrame) {
  GLuint target = flatTexture(0.0f, 0.0f, 0.0f, 0.0f);
  gTextureHandles.names[kRenderTarget] = target;
  glClearColor(0.8f, 0.4f, 0.2f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  copyToTexture(&target, 256, 256);  // captures, then clears to black

  const struct {
    float start, step;
    int count;
    int y;       // the row looked at, in the middle column
    int planes;  // that reach it
  } cases[] = {
      {2.0f, 0.2f, 10, kHeight / 2, 10},
      {4.2f, 0.5f, 3, kHeight / 2, 3},
      {4.2f, 0.5f, 3, 450, 2},
      {4.2f, 0.5f, 3, 475, 1},
      {4.0f, 0.05f, 20, kHeight / 2, 20},
      {4.0f, 0.05f, 20, 472, 18},
      {4.0f, 0.05f, 20, 474, 17},
      {4.0f, 0.05f, 20, 477, 16},
      {4.0f, 0.05f, 20, 479, 15},
  };
  for (const auto& c : cases) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(0.3f, 0.3f, 0.3f);  // replaced by the layers' own colour
    drawEchoLayers(c.start, c.step, c.count, 0.1f);
    const float kept = 1.0f - std::pow(1.0f - 26.0f / 255.0f, static_cast<float>(c.planes));
    const float kRounding = 3.0f;  // the blends round to 8 bits
    const std::vector<unsigned char> got = pixelAt(kWidth / 2, c.y);
    SCOPED_TRACE(testing::Message() << c.count << " planes from " << c.start << ", row " << c.y);
    EXPECT_NEAR(got[0], 0.8f * kept * 255.0f, kRounding);
    EXPECT_NEAR(got[1], 0.4f * kept * 255.0f, kRounding);
    EXPECT_NEAR(got[2], 0.2f * kept * 255.0f, kRounding);
  }
}

// However many planes a pass lays, the picture is the one that a blend of
// its own for every plane gives, up to 8-bit rounding, everywhere in the
// frame: where the passes' rectangles end and the nearer planes' frames
// take over no seam shows, and each unit reads its own plane's part of the
// capture (a checkerboard here, so a plane sampled at another's scale
// shows).
TEST_F(OverlaysTest, EchoLayersInPassesLayWhatOneBlendEachLays) {
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glViewport(0, 0, 256, 256);
  constexpr int kCells = 8;
  glBegin(GL_QUADS);
  for (int row = 0; row < kCells; ++row) {
    for (int column = 0; column < kCells; ++column) {
      const float x0 = -1.0f + 2.0f * column / kCells, y0 = -1.0f + 2.0f * row / kCells;
      const float x1 = x0 + 2.0f / kCells, y1 = y0 + 2.0f / kCells;
      if ((row + column) % 2 == 0)
        glColor3f(1.0f, 0.2f, 0.6f);
      else
        glColor3f(0.1f, 0.9f, 0.3f);
      glVertex2f(x0, y0);
      glVertex2f(x1, y0);
      glVertex2f(x1, y1);
      glVertex2f(x0, y1);
    }
  }
  glEnd();
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  GLuint target = 0;
  glGenTextures(1, &target);
  gTextureHandles.names[kRenderTarget] = target;
  copyToTexture(&target, 256, 256);  // linear filtering, as the show's

  // Up to twenty blends, each rounding to 8 bits, against a few: measured
  // at most 7 levels and 2.1 on average; a unit at another plane's scale
  // moves the squares' edges by 20 levels and more.
  constexpr int kLargestRounding = 9;
  constexpr double kMeanRounding = 2.5;
  const auto draw = [](float start, float step, int count, int perPass) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawEchoLayers(start, step, count, 0.1f, perPass);
    return ormel_test::readBackBufferRgb(0, 0, kWidth, kHeight);
  };
  const struct {
    float start, step;
    int count;
  } stacks[] = {{2.0f, 0.2f, 10}, {4.2f, 0.5f, 3}, {4.0f, 0.05f, 20}};
  for (const auto& stack : stacks) {
    const std::vector<unsigned char> alone = draw(stack.start, stack.step, stack.count, 1);
    for (int perPass : {2, 3, 4, 8, kEchoMostLayersPerPass}) {
      const std::vector<unsigned char> passes = draw(stack.start, stack.step, stack.count, perPass);
      int largest = 0;
      long total = 0;
      for (std::size_t i = 0; i < alone.size(); ++i) {
        const int d = std::abs(int(alone[i]) - int(passes[i]));
        largest = std::max(largest, d);
        total += d;
      }
      SCOPED_TRACE(testing::Message() << stack.count << " planes from " << stack.start << ", " << perPass
                                      << " a pass");
      EXPECT_LE(largest, kLargestRounding);
      EXPECT_LE(double(total) / double(alone.size()), kMeanRounding);
    }
  }
  glDeleteTextures(1, &target);
}

// Three rows of circles, multiplied onto a white screen with a flat grey
// "circle" texture: at phase 0.25 the low row (size 1) is centred on
// x = 2k + 0.25 and the middle row (size 1.5) on x = 2k - 0.5; the high
// row (size 2) touches edge to edge.
TEST_F(OverlaysTest, DriftingCirclesScrollAndWrapEveryTwoSeconds) {
  gTextureHandles.names[kCircle] = flatTexture(0.5f, 0.5f, 0.5f, 1.0f);
  const struct {
    float x, y;
    bool covered;
  } samples[] = {
      {0.25f, -4.0f, true},  {-0.75f, -4.0f, false}, {1.25f, -4.0f, false},
      {-0.5f, -2.0f, true},  {0.5f, -2.0f, false},   {1.5f, -2.0f, true},
      {0.0f, 0.0f, true},    {0.9f, 0.0f, true},     {0.0f, 1.5f, false},
  };
  const auto check = [&](const char* when) {
    for (const auto& s : samples) {
      int wx = 0, wy = 0;
      project(s.x, s.y, -8.0f, &wx, &wy);
      EXPECT_EQ(pixelAt(wx, wy)[0], s.covered ? 128 : 255) << when << " at (" << s.x << ", " << s.y << ")";
    }
  };

  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawDriftingCircles(0.25f);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  check("phase 0.25");

  // 0.25 + 2 passes 2 and jumps back to where it was.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawDriftingCircles(2.0f);
  check("phase 2.25, wrapped");
}

}  // namespace
