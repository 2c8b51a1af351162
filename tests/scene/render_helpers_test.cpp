#include "scene/render_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/vec_math.h"
#include "platform/api/gl_api.h"
#include "scene/feedback.h"
#include "support/gl_context.h"

namespace {

using scene_test::captureFeedback;
using scene_test::FeedbackVertex;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A 2x2 texture of one grey level, so that sprites can be seen in pixels.
GLuint makeFlatTexture(unsigned char level) {
  const unsigned char texels[4 * 4] = {level, level, level, 255, level, level, level, 255,
                                       level, level, level, 255, level, level, level, 255};
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

bool enabled(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

GLint getInt(GLenum what) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  return value;
}

class RenderHelpers : public ormel_test::GlTest {
 protected:
  void SetUp() override {
    ormel_test::GlTest::SetUp();
    // Eye space x and y from -4 to 4 fill the window; depth from 0 to 20.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4, 4, -3, 3, 0, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
};

TEST_F(RenderHelpers, BlendModesSetTheirFunctions) {
  struct Case {
    int mode;
    bool blending;
    GLint src, dst;
  };
  const Case cases[] = {
      {1, true, GL_ONE, GL_ONE},
      {2, true, GL_ZERO, GL_SRC_COLOR},
      {3, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {0, false, GL_ONE, GL_ZERO},
      {4, false, GL_ONE, GL_ZERO},
      {-1, false, GL_ONE, GL_ZERO},
  };
  for (const Case& c : cases) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    applyBlendMode(c.mode);
    EXPECT_EQ(enabled(GL_BLEND), c.blending) << "mode " << c.mode;
    EXPECT_EQ(getInt(GL_BLEND_SRC), c.src) << "mode " << c.mode;
    EXPECT_EQ(getInt(GL_BLEND_DST), c.dst) << "mode " << c.mode;
  }
}

TEST_F(RenderHelpers, CullModesAndUnknownValuesChangeNothing) {
  struct Case {
    int mode;
    bool culling;
    GLint face;
  };
  // Before each case: culling off, GL_FRONT_AND_BACK selected.
  const Case cases[] = {
      {0, false, GL_FRONT_AND_BACK},
      {1, true, GL_BACK},
      {2, true, GL_FRONT},
      {3, false, GL_FRONT_AND_BACK},
      {-1, false, GL_FRONT_AND_BACK},
  };
  for (const Case& c : cases) {
    glDisable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    applyCullMode(c.mode);
    EXPECT_EQ(enabled(GL_CULL_FACE), c.culling) << "mode " << c.mode;
    EXPECT_EQ(getInt(GL_CULL_FACE_MODE), c.face) << "mode " << c.mode;
  }
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  applyCullMode(3);
  EXPECT_TRUE(enabled(GL_CULL_FACE));
  EXPECT_EQ(getInt(GL_CULL_FACE_MODE), GL_BACK);
}

// Window position of eye-space (x, y) under the fixture's projection.
FeedbackVertex windowCorner(float x, float y, float s, float t) {
  return {(x + 4.0f) / 8.0f * kWidth, (y + 3.0f) / 6.0f * kHeight, 0.5f, s, t};
}

TEST_F(RenderHelpers, SpriteIsAnEyeFacingSquareWhateverTheModelview) {
  ORMEL_NEEDS_GL_FEEDBACK();
  // The sprite centre sits at eye-space (0, 0, -10) in every case, so the
  // square must land on the same window corners, at one depth, with the
  // corner texture coordinates (0,0) (1,0) (1,1) (0,1) from lower left.
  std::vector<FeedbackVertex> expected = {
      windowCorner(-1, -1, 0, 0), windowCorner(1, -1, 1, 0),
      windowCorner(1, 1, 1, 1), windowCorner(-1, 1, 0, 1)};
  std::sort(expected.begin(), expected.end());

  struct Case {
    const char* name;
    float angle, ax, ay, az;
  };
  const Case cases[] = {
      {"identity", 0, 0, 0, 1},
      {"90 degrees about y", 90, 0, 1, 0},
      {"oblique axis", 37, 1, 2, -0.5f},
  };
  const GLuint texture = makeFlatTexture(255);
  for (const Case& c : cases) {
    glLoadIdentity();
    glRotatef(c.angle, c.ax, c.ay, c.az);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Object position of eye (0, 0, -10): the transpose of the rotation
    // applied to it, i.e. -10 times the third row.
    const Vec3 position{-10 * m[2], -10 * m[6], -10 * m[10]};
    const auto fb = captureFeedback([&] { drawSprite(&position, 2.0f, texture, 1); });
    const auto corners = fb.corners();
    ASSERT_EQ(corners.size(), 4u) << c.name;
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(corners[k].x, expected[k].x, 1e-3) << c.name << " corner " << k;
      EXPECT_NEAR(corners[k].y, expected[k].y, 1e-3) << c.name << " corner " << k;
      EXPECT_NEAR(corners[k].z, expected[k].z, 1e-5) << c.name << " corner " << k;
      EXPECT_EQ(corners[k].s, expected[k].s) << c.name << " corner " << k;
      EXPECT_EQ(corners[k].t, expected[k].t) << c.name << " corner " << k;
    }
  }
}

TEST_F(RenderHelpers, TexturedRectCarriesTheWholeTextureAndFacesTheEye) {
  ORMEL_NEEDS_GL_FEEDBACK();
  // Half extents 2 x 1 at depth -10: the texture's lower-left corner on the
  // rectangle's lower left, and counter-clockwise, so back-face culling
  // keeps it.
  std::vector<FeedbackVertex> expected = {
      windowCorner(-2, -1, 0, 0), windowCorner(2, -1, 1, 0),
      windowCorner(2, 1, 1, 1), windowCorner(-2, 1, 0, 1)};
  std::sort(expected.begin(), expected.end());
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  const auto fb = captureFeedback([] {
    glBegin(GL_QUADS);
    emitTexturedRect(2.0f, 1.0f, -10.0f);
    glEnd();
  });
  glDisable(GL_CULL_FACE);
  const auto corners = fb.corners();
  ASSERT_EQ(corners.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(corners[k].x, expected[k].x, 1e-3) << "corner " << k;
    EXPECT_NEAR(corners[k].y, expected[k].y, 1e-3) << "corner " << k;
    EXPECT_NEAR(corners[k].z, expected[k].z, 1e-5) << "corner " << k;
    EXPECT_EQ(corners[k].s, expected[k].s) << "corner " << k;
    EXPECT_EQ(corners[k].t, expected[k].t) << "corner " << k;
  }
}

TEST_F(RenderHelpers, SpriteBlendsAsAskedAndLeavesBlendingAndTexturingOff) {
  // Background grey 0.25, sprite colour 0.5 times a white texture.
  struct Case {
    int blend;
    int expected;  // byte at the sprite centre
  };
  const Case cases[] = {
      {0, 127},  // replaces
      {1, 191},  // 0.25 + 0.5
      {2, 32},   // 0.25 * 0.5
  };
  const GLuint texture = makeFlatTexture(255);
  for (const Case& c : cases) {
    glClearColor(0.25f, 0.25f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColor3f(0.5f, 0.5f, 0.5f);
    const Vec3 position{0, 0, -10};
    drawSprite(&position, 2.0f, texture, c.blend);
    const auto centre = ormel_test::readBackBufferRgb(kWidth / 2, kHeight / 2, 1, 1);
    EXPECT_NEAR(centre[0], c.expected, 1) << "blend " << c.blend;
    const auto outside = ormel_test::readBackBufferRgb(10, 10, 1, 1);
    EXPECT_NEAR(outside[0], 64, 1) << "blend " << c.blend;
    EXPECT_FALSE(enabled(GL_BLEND)) << "blend " << c.blend;
    EXPECT_FALSE(enabled(GL_TEXTURE_2D)) << "blend " << c.blend;
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
  }
}

TEST_F(RenderHelpers, SpriteIsDepthTestedWritesNoDepthAndRestoresTheMask) {
  glEnable(GL_DEPTH_TEST);
  const GLuint texture = makeFlatTexture(255);
  glColor3f(1, 1, 1);
  for (GLboolean mask : {GL_TRUE, GL_FALSE}) {
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A depth-only occluder over the right half, nearer than the sprite.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glBegin(GL_QUADS);
    glVertex3f(0, -3, -5);
    glVertex3f(4, -3, -5);
    glVertex3f(4, 3, -5);
    glVertex3f(0, 3, -5);
    glEnd();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glDepthMask(mask);
    const Vec3 position{0, 0, -10};
    drawSprite(&position, 2.0f, texture, 1);

    GLboolean after = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &after);
    EXPECT_EQ(after, mask);
    // Left of centre the sprite shows; right of centre the occluder hides it.
    EXPECT_EQ(ormel_test::readBackBufferRgb(kWidth / 2 - 20, kHeight / 2, 1, 1)[0], 255);
    EXPECT_EQ(ormel_test::readBackBufferRgb(kWidth / 2 + 20, kHeight / 2, 1, 1)[0], 0);
    GLfloat depth = 0;
    glReadPixels(kWidth / 2 - 20, kHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f) << "the sprite wrote depth";
  }
}

// A batch is the squares drawSprite would draw one by one, in the same
// order, and leaves blending, texturing and the depth mask as it does.
TEST_F(RenderHelpers, SpriteBatchDrawsWhatSingleSpritesDrawAndRestoresTheSameState) {
  ORMEL_NEEDS_GL_FEEDBACK();
  const struct {
    Vec3 at;
    float size;
  } sprites[] = {{{0, 0, -10}, 2.0f}, {{1.5f, -0.5f, -8}, 1.0f}, {{-2, 1, -12}, 0.5f}};
  const GLuint texture = makeFlatTexture(255);
  glRotatef(37.0f, 0.0f, 0.0f, 1.0f);  // turned about the view axis, all in view
  for (const int blend : {0, 1, 2}) {
    for (const GLboolean mask : {GL_TRUE, GL_FALSE}) {
      glDepthMask(mask);
      const auto single = captureFeedback([&] {
        for (const auto& s : sprites) drawSprite(&s.at, s.size, texture, blend);
      });
      const auto batched = captureFeedback([&] {
        const SpriteBatch batch = beginSprites(texture, blend);
        for (const auto& s : sprites) addSprite(batch, s.at, s.size);
        endSprites(batch);
      });
      EXPECT_EQ(single.polygons, 6) << "three squares, two triangles each";
      EXPECT_EQ(batched.polygons, single.polygons);
      EXPECT_TRUE(batched.vertices == single.vertices) << "blend " << blend;
      EXPECT_FALSE(enabled(GL_BLEND)) << "blend " << blend;
      EXPECT_FALSE(enabled(GL_TEXTURE_2D)) << "blend " << blend;
      GLboolean after = !mask;
      glGetBooleanv(GL_DEPTH_WRITEMASK, &after);
      EXPECT_EQ(after, mask);
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderHelpers, CopyToTextureTakesTheLowerLeftPixelsThenClears) {
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 1, 1);
  glClearDepth(0.5);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // A red 8x8 block in the lower-left corner of a blue frame.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 8, 8);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  GLuint target = 0;
  glGenTextures(1, &target);
  glClearColor(0, 1, 0, 1);
  glClearDepth(1.0);
  copyToTexture(&target, 16, 16);

  EXPECT_FALSE(enabled(GL_TEXTURE_2D));
  glBindTexture(GL_TEXTURE_2D, target);
  GLint w = 0, h = 0, minFilter = 0, magFilter = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  EXPECT_EQ(minFilter, GL_LINEAR);
  EXPECT_EQ(magFilter, GL_LINEAR);

  std::vector<unsigned char> texels(16 * 16 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  int wrong = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const unsigned char* t = &texels[(y * 16 + x) * 4];
      const bool red = x < 8 && y < 8;
      // Alpha reads opaque: the echo layers' decal relies on it.
      if (t[0] != (red ? 255 : 0) || t[1] != 0 || t[2] != (red ? 0 : 255) || t[3] != 255) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);

  // The whole frame starts over: colour and depth cleared.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{kWidth - 1, kHeight - 1}}) {
    const auto rgb = ormel_test::readBackBufferRgb(x, y, 1, 1);
    EXPECT_EQ(rgb, (std::vector<unsigned char>{0, 255, 0}));
    GLfloat depth = 0;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);
  }
}

}  // namespace
