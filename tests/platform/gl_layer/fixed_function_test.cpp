// The fixed-function behaviour the show relies on, drawn on a real context
// and read back. The ordinary build runs these cases on the system GL, the
// ORMEL_GL_LAYER build on the layer over GLES 2: the same pins hold for
// both, so the layer is held to what GL itself does. Pixel values are
// worked out from GL's formulas and allowed one step of 8-bit rounding.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/api/gl_api.h"
#include "platform/api/window.h"
#include "support/gl_context.h"

namespace {

using Rgb = std::array<int, 3>;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kRounding = 1;

Rgb pixel(int x, int y) {
  const auto rgb = ormel_test::readBackBufferRgb(x, y, 1, 1);
  return {rgb[0], rgb[1], rgb[2]};
}

Rgb centre() { return pixel(kWidth / 2, kHeight / 2); }

int byte(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
Rgb bytes(float r, float g, float b) { return {byte(r), byte(g), byte(b)}; }

void expectNear(const Rgb& actual, const Rgb& expected, const std::string& what) {
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(actual[i], expected[i], kRounding) << what << ", channel " << i;
}

// An axis-aligned rectangle in the z plane, counter-clockwise, with the
// texture's corners on its corners.
void rect(float x0, float y0, float x1, float y1, float z = 0.0f) {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(x0, y0, z);
  glTexCoord2f(1, 0);
  glVertex3f(x1, y0, z);
  glTexCoord2f(1, 1);
  glVertex3f(x1, y1, z);
  glTexCoord2f(0, 1);
  glVertex3f(x0, y1, z);
  glEnd();
}

void fullScreen(float z = 0.0f) { rect(-1, -1, 1, 1, z); }

void clearTo(float r, float g, float b) {
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A texture of width x height texels (RGBA unless told), bound on the
// active unit.
GLuint uploadTexture(int width, int height, const unsigned char* texels, GLint filter,
                     GLenum format = GL_RGBA) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE,
               texels);
  return name;
}

// A 2x2 texture of one RGBA colour, linear filtering, bound on unit 0.
GLuint solidTexture(const std::array<unsigned char, 4>& rgba) {
  std::vector<unsigned char> texels;
  for (int i = 0; i < 4; ++i) texels.insert(texels.end(), rgba.begin(), rgba.end());
  return uploadTexture(2, 2, texels.data(), GL_LINEAR);
}

std::array<float, 16> matrix(GLenum which) {
  std::array<float, 16> m{};
  glGetFloatv(which, m.data());
  return m;
}

class FixedFunction : public ormel_test::GlTest {};

TEST_F(FixedFunction, RunsOnTheContextItsBuildAsksFor) {
  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
#ifdef ORMEL_GL_LAYER
  EXPECT_EQ(version.rfind("OpenGL ES", 0), 0u) << version;
#else
  EXPECT_NE(version.rfind("OpenGL ES", 0), 0u) << version;
#endif
}

// Column-major matrices, as GL returns them.
TEST_F(FixedFunction, MatrixHelpersGiveTheMatricesGlAndGluDefine) {
  const float f = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
  struct Case {
    const char* name;
    GLenum mode;
    std::function<void()> apply;
    std::array<float, 16> expected;
  };
  const Case cases[] = {
      {"perspective 60, 2, 1..3", GL_PROJECTION, [] { gluPerspective(60.0, 2.0, 1.0, 3.0); },
       {f / 2, 0, 0, 0, 0, f, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}},
      {"ortho2D 0..640 x 0..480", GL_PROJECTION, [] { gluOrtho2D(0, 640, 0, 480); },
       {2.0f / 640, 0, 0, 0, 0, 2.0f / 480, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}},
      {"look from +x at the origin", GL_MODELVIEW,
       [] { gluLookAt(5, 0, 0, 0, 0, 0, 0, 1, 0); },
       {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -5, 1}},
      {"rotate 90 about z, then translate x", GL_MODELVIEW,
       [] {
         glRotatef(90, 0, 0, 1);
         glTranslatef(2, 0, 0);
       },
       {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1}},
      {"rotate 180 about an unnormalised y", GL_MODELVIEW, [] { glRotatef(180, 0, 3, 0); },
       {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    glMatrixMode(c.mode);
    glLoadIdentity();
    c.apply();
    const auto m = matrix(c.mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], c.expected[i], 1e-5f) << c.name << ", element " << i;
    glLoadIdentity();
  }
  glMatrixMode(GL_MODELVIEW);
}

TEST_F(FixedFunction, MatrixStacksRestoreWhatWasPushedAndLoadMatrixReplaces) {
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(1, 2, 3);
  const auto before = matrix(GL_MODELVIEW_MATRIX);
  glPushMatrix();
  glRotatef(33, 1, 1, 0);
  glPopMatrix();
  EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), before);

  const std::array<float, 16> loaded{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
  glLoadMatrixf(loaded.data());
  EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), loaded);

  // The texture matrix moves texture coordinates: a shift by half the
  // texture puts the right half of a two-colour texture on the left.
  const std::array<unsigned char, 8> row{255, 0, 0, 255, 0, 0, 255, 255};
  std::vector<unsigned char> texels(row.begin(), row.end());
  texels.insert(texels.end(), row.begin(), row.end());
  const GLuint name = uploadTexture(2, 2, texels.data(), GL_NEAREST);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  clearTo(0, 0, 0);
  glMatrixMode(GL_TEXTURE);
  glTranslatef(0.5f, 0, 0);
  glMatrixMode(GL_MODELVIEW);
  fullScreen();
  EXPECT_EQ(pixel(100, 240), (Rgb{0, 0, 255}));
  EXPECT_EQ(pixel(540, 240), (Rgb{255, 0, 0}));
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glDeleteTextures(1, &name);
}

// A quad with dark corners 0 and 2 and white corners 1 and 3: its centre
// is dark when it is split along 0-2, white along 1-3. The split is Mesa's
// (GL leaves it open), and the show's bent quads fold along it, so the
// layer copies it: 0-2, and 1-3 when the quad needs clipping.
TEST_F(FixedFunction, QuadsSplitAlongTheDiagonalMesaChooses) {
  struct Case {
    const char* name;
    bool fog;
    float half;  // of the quad's side, in clip units
    int centre;
  };
  const Case cases[] = {{"in view", false, 1.0f, 0},
                        {"beyond the view", false, 3.0f, 255},
                        {"fogged, in view", true, 1.0f, 0},
                        {"fogged, beyond the view", true, 3.0f, 255}};
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 10.0f);  // no fog at z = 0
  glFogf(GL_FOG_END, 20.0f);
  for (const Case& c : cases) {
    clearTo(0, 0, 1);
    if (c.fog) glEnable(GL_FOG);
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
      const float x = (k == 1 || k == 2) ? c.half : -c.half;
      const float y = k >= 2 ? c.half : -c.half;
      const float grey = k % 2 == 1 ? 1.0f : 0.0f;
      glColor3f(grey, grey, grey);
      glVertex2f(x, y);
    }
    glEnd();
    glDisable(GL_FOG);
    EXPECT_EQ(centre(), (Rgb{c.centre, c.centre, c.centre})) << c.name;
  }
}

TEST_F(FixedFunction, PrimitivesCoverWhatTheyDescribe) {
  struct Case {
    const char* name;
    GLenum mode;
    std::vector<std::array<float, 2>> vertices;
    std::array<int, 2> inside, outside;
  };
  const Case cases[] = {
      {"triangles", GL_TRIANGLES, {{-1, -1}, {0, -1}, {-1, 0}}, {100, 60}, {400, 300}},
      {"strip", GL_TRIANGLE_STRIP, {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}}, {300, 200}, {400, 300}},
      {"fan", GL_TRIANGLE_FAN, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {400, 300}, {300, 200}},
      // The closing edge runs through the centre of the screen.
      {"line loop", GL_LINE_LOOP, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}}, {320, 240}, {400, 200}},
  };
  for (const Case& c : cases) {
    clearTo(0, 0, 0);
    glColor3f(1, 1, 1);
    glBegin(c.mode);
    for (const auto& v : c.vertices) glVertex2f(v[0], v[1]);
    glEnd();
    EXPECT_EQ(pixel(c.inside[0], c.inside[1]), (Rgb{255, 255, 255})) << c.name;
    EXPECT_EQ(pixel(c.outside[0], c.outside[1]), (Rgb{0, 0, 0})) << c.name;
  }
}

// A 3 pixel wide x-major line covers three rows of each column it crosses,
// a y-major one three columns of each row.
TEST_F(FixedFunction, WideLinesCoverTheirWidthAcrossTheMinorAxis) {
  struct Case {
    const char* name;
    std::array<float, 4> ends;
    bool horizontal;
  };
  const Case cases[] = {{"x-major", {-0.9f, 0.01f, 0.9f, 0.05f}, true},
                        {"y-major", {0.01f, -0.9f, 0.06f, 0.9f}, false}};
  for (const Case& c : cases) {
    clearTo(0, 0, 0);
    glColor3f(1, 1, 1);
    glLineWidth(3.0f);
    glBegin(GL_LINES);
    glVertex2f(c.ends[0], c.ends[1]);
    glVertex2f(c.ends[2], c.ends[3]);
    glEnd();
    glLineWidth(1.0f);
    const auto strip = c.horizontal ? ormel_test::readBackBufferRgb(320, 200, 1, 80)
                                    : ormel_test::readBackBufferRgb(280, 240, 80, 1);
    int lit = 0;
    for (std::size_t i = 0; i < strip.size(); i += 3) lit += strip[i] == 255 ? 1 : 0;
    EXPECT_EQ(lit, 3) << c.name;
  }
}

TEST_F(FixedFunction, DepthTestMaskAndCullingDecideWhatIsDrawn) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    Rgb expected;
    bool writes;
  };
  // Red is drawn nearer (z = -0.5), then green farther (z = 0.5).
  const Case cases[] = {
      {"depth test keeps the nearer", [] {}, {255, 0, 0}, true},
      {"no depth writes let the farther through", [] { glDepthMask(GL_FALSE); }, {0, 255, 0}, false},
      {"no depth test draws in order", [] { glDisable(GL_DEPTH_TEST); }, {0, 255, 0}, true},
  };
  for (const Case& c : cases) {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    clearTo(0, 0, 0);
    c.setUp();
    glColor3f(1, 0, 0);
    fullScreen(-0.5f);
    glColor3f(0, 1, 0);
    fullScreen(0.5f);
    EXPECT_EQ(centre(), c.expected) << c.name;
    GLboolean writes = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes == GL_TRUE, c.writes) << c.name;
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);

  // Counter-clockwise faces the viewer.
  const std::array<std::array<float, 2>, 3> ccw{{{-1, -1}, {1, -1}, {0, 1}}};
  for (GLenum face : {GL_BACK, GL_FRONT}) {
    glEnable(GL_CULL_FACE);
    glCullFace(face);
    clearTo(0, 0, 0);
    glColor3f(1, 1, 1);
    glBegin(GL_TRIANGLES);
    for (const auto& v : ccw) glVertex2f(v[0], v[1]);
    glEnd();
    EXPECT_EQ(centre(), face == GL_BACK ? (Rgb{255, 255, 255}) : (Rgb{0, 0, 0}));
  }
  glDisable(GL_CULL_FACE);
}

TEST_F(FixedFunction, BlendModesMixAsTheirFactorsSay) {
  // Whole bytes, so that the cleared buffer holds them exactly.
  const float dst[3] = {64 / 255.0f, 128 / 255.0f, 192 / 255.0f};
  const float src[4] = {0.5f, 0.25f, 0.125f, 0.5f};
  struct Case {
    const char* name;
    GLenum s, d;
    std::function<float(int)> channel;
  };
  const Case cases[] = {
      {"additive", GL_ONE, GL_ONE, [&](int i) { return src[i] + dst[i]; }},
      {"multiplicative", GL_ZERO, GL_SRC_COLOR, [&](int i) { return dst[i] * src[i]; }},
      {"alpha", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
       [&](int i) { return src[i] * src[3] + dst[i] * (1 - src[3]); }},
  };
  for (const Case& c : cases) {
    glDisable(GL_BLEND);
    clearTo(dst[0], dst[1], dst[2]);
    glEnable(GL_BLEND);
    glBlendFunc(c.s, c.d);
    glColor4f(src[0], src[1], src[2], src[3]);
    fullScreen();
    expectNear(centre(), bytes(c.channel(0), c.channel(1), c.channel(2)), c.name);
  }
  glDisable(GL_BLEND);
}

// Unit 0 over the colour (0.5, 1, 0.25, 1) with the texel (0.8, 0.4, 1, a).
TEST_F(FixedFunction, TextureEnvironmentsCombineTexelAndColour) {
  const float colour[3] = {0.5f, 1.0f, 0.25f};
  const float texel[3] = {204 / 255.0f, 102 / 255.0f, 1.0f};
  struct Case {
    const char* name;
    unsigned char alpha;
    std::function<void()> setUp;
    std::function<float(int)> channel;
  };
  const Case cases[] = {
      {"modulate", 255, [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); },
       [&](int i) { return colour[i] * texel[i]; }},
      {"decal at texel alpha 0.6", 153, [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); },
       [&](int i) { return colour[i] * 0.4f + texel[i] * 0.6f; }},
      // 4 ((c - 0.5) . (t - 0.5)) in every channel, c the constant colour.
      {"combine dot3 of the constant and the texel", 255,
       [] {
         const float constant[4] = {1.0f, 0.75f, 0.5f, 1.0f};
         glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
         glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
         glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_CONSTANT);
         glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
         glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
         glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
         glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB);
       },
       [&](int) {
         return 4 * (0.5f * (texel[0] - 0.5f) + 0.25f * (texel[1] - 0.5f) + 0.0f * (texel[2] - 0.5f));
       }},
      {"texturing off", 255, [] { glDisable(GL_TEXTURE_2D); }, [&](int i) { return colour[i]; }},
  };
  for (const Case& c : cases) {
    clearTo(0, 0, 0);
    const GLuint name = solidTexture({204, 102, 255, c.alpha});
    glEnable(GL_TEXTURE_2D);
    c.setUp();
    glColor3f(colour[0], colour[1], colour[2]);
    fullScreen();
    expectNear(centre(), bytes(c.channel(0), c.channel(1), c.channel(2)), c.name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &name);
  }
}

// Two units on one 2 x 1 texture (left texel, right texel; nearest), each
// with coordinates of its own: unit 0 replaces the colour with the left
// texel, unit 1 interpolates the right one over it by a weight from the
// source and operand of its third argument.
TEST_F(FixedFunction, SecondUnitInterpolatesAtItsOwnCoordinates) {
  const auto activeTexture =
      reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(platform::getProcAddress("glActiveTextureARB"));
  const auto multiTexCoord =
      reinterpret_cast<PFNGLMULTITEXCOORD2FARBPROC>(platform::getProcAddress("glMultiTexCoord2fARB"));
  ASSERT_TRUE(activeTexture && multiTexCoord);
  const float left[3] = {1.0f, 0.2f, 0.0f};
  const float right[3] = {0.0f, 0.6f, 1.0f};
  const std::array<unsigned char, 8> texels{255, 51, 0, 255, 0, 153, 255, 255};
  const GLuint name = uploadTexture(2, 1, texels.data(), GL_NEAREST);
  struct Case {
    const char* name;
    GLenum source, operand;
    float weight;  // of the right texel
  };
  const float constantAlpha = 0.25f, colourAlpha = 0.75f;
  const Case cases[] = {
      {"by the constant's alpha", GL_CONSTANT, GL_SRC_ALPHA, constantAlpha},
      {"by one minus the colour's alpha", GL_PRIMARY_COLOR, GL_ONE_MINUS_SRC_ALPHA, 1.0f - colourAlpha},
  };
  for (const Case& c : cases) {
    clearTo(0, 0, 0);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    activeTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    const float constant[4] = {0.0f, 0.0f, 0.0f, constantAlpha};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, c.source);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, c.operand);
    glColor4f(1, 1, 1, colourAlpha);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    glBegin(GL_QUADS);
    for (const auto& corner : corners) {
      glTexCoord2f(0.25f, 0.5f);
      multiTexCoord(GL_TEXTURE1, 0.75f, 0.5f);
      glVertex3f(corner[0], corner[1], 0);
    }
    glEnd();
    const auto mixed = [&](int i) { return c.weight * right[i] + (1.0f - c.weight) * left[i]; };
    expectNear(centre(), bytes(mixed(0), mixed(1), mixed(2)), c.name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    activeTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
  }
  glDeleteTextures(1, &name);
}

// Eight units, as Mesa's fixed function has them (the layer over Mesa's
// GLES offers more), on one 8 x 1 texture (nearest), each unit at its own
// texel: unit 0 replaces the colour with texel 0, every later unit that is
// on interpolates its texel over what the units before it made by its
// constant's alpha, and a unit that is off passes that on unchanged. The
// weights are uneven, so a unit sampling another unit's texel, or steps
// taken out of order, give another colour.
TEST_F(FixedFunction, EightUnitsEachInterpolateTheirTexelOverTheUnitsBefore) {
  constexpr int kUnits = 8;
  GLint offered = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &offered);
  EXPECT_GE(offered, kUnits);
  const auto activeTexture =
      reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(platform::getProcAddress("glActiveTextureARB"));
  const auto multiTexCoord =
      reinterpret_cast<PFNGLMULTITEXCOORD2FARBPROC>(platform::getProcAddress("glMultiTexCoord2fARB"));
  ASSERT_TRUE(activeTexture && multiTexCoord);
  std::array<unsigned char, 4 * kUnits> texels{};
  for (int k = 0; k < kUnits; ++k) {
    texels[4 * k] = static_cast<unsigned char>(36 * k);
    texels[4 * k + 1] = static_cast<unsigned char>(255 - 36 * k);
    texels[4 * k + 2] = static_cast<unsigned char>(k % 2 == 0 ? 255 : 0);
    texels[4 * k + 3] = 255;
  }
  const GLuint name = uploadTexture(kUnits, 1, texels.data(), GL_NEAREST);
  const auto weight = [](int unit) { return 0.3f + 0.05f * static_cast<float>(unit); };
  struct Case {
    const char* name;
    std::array<bool, kUnits> on;
  };
  const Case cases[] = {
      {"all eight on", {true, true, true, true, true, true, true, true}},
      {"unit 3 off between", {true, true, true, false, true, true, true, true}},
      {"only the first and the last", {true, false, false, false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    clearTo(0, 0, 0);
    for (int k = 0; k < kUnits; ++k) {
      activeTexture(GL_TEXTURE0 + static_cast<GLenum>(k));
      glBindTexture(GL_TEXTURE_2D, name);
      if (c.on[k]) glEnable(GL_TEXTURE_2D);
      if (k == 0) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        continue;
      }
      const float constant[4] = {0.0f, 0.0f, 0.0f, weight(k)};
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);  // texel, previous, constant alpha
    }
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    glBegin(GL_QUADS);
    for (const auto& corner : corners) {
      for (int k = 0; k < kUnits; ++k)
        multiTexCoord(GL_TEXTURE0 + static_cast<GLenum>(k), (static_cast<float>(k) + 0.5f) / kUnits, 0.5f);
      glVertex3f(corner[0], corner[1], 0);
    }
    glEnd();
    float expected[3] = {texels[0] / 255.0f, texels[1] / 255.0f, texels[2] / 255.0f};
    for (int k = 1; k < kUnits; ++k) {
      if (!c.on[k]) continue;
      for (int i = 0; i < 3; ++i) expected[i] += weight(k) * (texels[4 * k + i] / 255.0f - expected[i]);
    }
    expectNear(centre(), bytes(expected[0], expected[1], expected[2]), c.name);
    for (int k = kUnits - 1; k >= 0; --k) {
      const float none[4] = {0, 0, 0, 0};
      activeTexture(GL_TEXTURE0 + static_cast<GLenum>(k));
      multiTexCoord(GL_TEXTURE0 + static_cast<GLenum>(k), 0, 0);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, none);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glDisable(GL_TEXTURE_2D);
    }
  }
  glDeleteTextures(1, &name);
}

// A texture without an image, or with a mipmapping filter and no mipmaps,
// is incomplete: GL then draws as if texturing were off.
TEST_F(FixedFunction, AnIncompleteTextureLeavesTheColourAlone) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  const std::array<unsigned char, 16> dark{};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, dark.data());
  glEnable(GL_TEXTURE_2D);
  clearTo(0, 0, 0);
  glColor3f(1, 0.5f, 0);
  fullScreen();
  expectNear(centre(), {255, 128, 0}, "default mipmapping filter");
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &name);
}

// One light at infinity along +z over a quad facing +z (n . L = 1, and
// n . H = 1 for the viewer at infinity): ambient 0.2 x 0.2, plus diffuse
// and specular as set.
TEST_F(FixedFunction, LightingAddsAmbientDiffuseAndSpecularPerVertex) {
  struct Case {
    const char* name;
    std::array<float, 3> normal;
    std::array<float, 4> diffuse;
    float specular;
    float expected;  // every channel
  };
  const float slanted = std::sqrt(0.5f);
  const Case cases[] = {
      {"default material facing the light", {0, 0, 1}, {0.8f, 0.8f, 0.8f, 1}, 0, 0.04f + 0.8f},
      {"half diffuse at 45 degrees", {0, slanted, slanted}, {0.5f, 0.5f, 0.5f, 1}, 0,
       0.04f + 0.5f * slanted},
      {"facing away: ambient only", {0, 0, -1}, {0.8f, 0.8f, 0.8f, 1}, 1, 0.04f},
      {"specular adds its full colour at n . H = 1", {0, 0, 1}, {0.2f, 0.2f, 0.2f, 1}, 0.5f,
       0.04f + 0.2f + 0.5f},
  };
  const float position[4] = {0, 0, 1, 0};
  for (const Case& c : cases) {
    clearTo(0, 0, 0);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, c.diffuse.data());
    const float specular[4] = {c.specular, c.specular, c.specular, 1};
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 20.0f);
    glColor3f(1, 0, 0);  // ignored while lighting
    glNormal3f(c.normal[0], c.normal[1], c.normal[2]);
    fullScreen();
    glDisable(GL_LIGHTING);
    expectNear(centre(), bytes(c.expected, c.expected, c.expected), c.name);
  }
}

// The light's position goes through the modelview of the moment: a light
// given at +z under a -90 degree turn about y shines from -x in eye space.
TEST_F(FixedFunction, LightPositionsAreTakenThroughTheCurrentModelview) {
  clearTo(0, 0, 0);
  glPushMatrix();
  glRotatef(-90, 0, 1, 0);
  const float position[4] = {0, 0, 1, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glPopMatrix();
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glNormal3f(-1, 0, 0);
  fullScreen();
  glDisable(GL_LIGHTING);
  expectNear(centre(), bytes(0.84f, 0.84f, 0.84f), "lit from eye-space -x");
}

// Fog on the eye distance d: linear, f = (end - d) / (end - start); EXP,
// f = exp(-density d); EXP2, f = exp(-(density d)^2); clamped, colour =
// f c + (1 - f) fog colour. White quads at several distances.
TEST_F(FixedFunction, FogFadesWithEyeDistance) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60.0, 4.0 / 3.0, 1.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  const float fogColour[4] = {0.0f, 0.5f, 1.0f, 1.0f};
  constexpr float kStart = 10.0f, kEnd = 50.0f, kDensity = 0.05f;
  glFogfv(GL_FOG_COLOR, fogColour);
  glFogf(GL_FOG_START, kStart);
  glFogf(GL_FOG_END, kEnd);
  glFogf(GL_FOG_DENSITY, kDensity);
  struct Case {
    GLint mode;
    float distance;
  };
  const Case cases[] = {{GL_LINEAR, 5}, {GL_LINEAR, 20}, {GL_LINEAR, 40}, {GL_LINEAR, 60}, {GL_EXP, 5},
                        {GL_EXP, 20},   {GL_EXP, 40},    {GL_EXP2, 10},   {GL_EXP2, 30}};
  for (const Case& c : cases) {
    glFogi(GL_FOG_MODE, c.mode);
    clearTo(0, 0, 0);
    glEnable(GL_FOG);
    glColor3f(1, 1, 1);
    rect(-100, -100, 100, 100, -c.distance);
    glDisable(GL_FOG);
    const float x = kDensity * c.distance;
    const float f = c.mode == GL_LINEAR ? std::clamp((kEnd - c.distance) / (kEnd - kStart), 0.0f, 1.0f)
                    : c.mode == GL_EXP  ? std::exp(-x)
                                        : std::exp(-x * x);
    const char* mode = c.mode == GL_LINEAR ? "linear" : c.mode == GL_EXP ? "exp" : "exp2";
    expectNear(centre(), bytes(f, f + (1 - f) * 0.5f, 1.0f), mode + std::string(" at ") + std::to_string(c.distance));
  }
  glFogi(GL_FOG_MODE, GL_EXP);
}

// Replace takes the texel's colour, and its alpha only when the texture
// has alpha: over an RGB texture the colour's alpha stays, as the blend
// over black shows (texel x alpha).
TEST_F(FixedFunction, ReplaceKeepsTheColoursAlphaOnATextureWithoutAlpha) {
  const float texel[3] = {204 / 255.0f, 102 / 255.0f, 1.0f};
  struct Case {
    const char* name;
    GLenum format;
    float alpha;  // what the blend sees
  };
  const Case cases[] = {{"RGB texture: the colour's alpha", GL_RGB, 0.25f},
                        {"RGBA texture: the texel's alpha", GL_RGBA, 0.6f}};
  const unsigned char rgba[4] = {204, 102, 255, 153};
  for (const Case& c : cases) {
    clearTo(0, 0, 0);
    const GLuint name = uploadTexture(1, 1, rgba, GL_NEAREST, c.format);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 0.25f);
    fullScreen();
    glDisable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &name);
    expectNear(centre(), bytes(texel[0] * c.alpha, texel[1] * c.alpha, texel[2] * c.alpha), c.name);
  }
}

// A texture matrix with a q row: s' = 2 s, q = 1 + s across a full-screen
// quad, s going 0 to 1 left to right. GL divides s' by q per fragment, so
// at the fraction u of the width the texture is read at 2u / (1 + u), not
// at u as a division at the vertices would give. Four texels, nearest.
TEST_F(FixedFunction, TextureMatrixDividesByQPerFragment) {
  const std::array<unsigned char, 16> texels{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const GLuint name = uploadTexture(4, 1, texels.data(), GL_NEAREST);
  const std::array<float, 16> withQ{2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glMatrixMode(GL_TEXTURE);
  glLoadMatrixf(withQ.data());
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  clearTo(0, 0, 0);
  fullScreen();
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glDeleteTextures(1, &name);
  struct Case {
    int x;  // pixel column; u = (x + 0.5) / 640
    Rgb texel;
  };
  const Case cases[] = {{45, {255, 0, 0}}, {160, {0, 255, 0}}, {288, {0, 0, 255}}, {512, {255, 255, 255}}};
  for (const Case& c : cases) EXPECT_EQ(pixel(c.x, 240), c.texel) << "column " << c.x;
}

// A 3 x 2 RGB image, its rows padded to the unpack alignment and nothing
// after the last texel, drawn texel for texel: every row is read from
// where the alignment puts it (a reader at another alignment takes the
// second row from the wrong bytes, and may read past the array).
TEST_F(FixedFunction, TextureRowsAreReadAtTheUnpackAlignment) {
  const Rgb colours[2][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                             {{255, 255, 0}, {0, 255, 255}, {255, 0, 255}}};
  for (int alignment : {1, 2, 4, 8}) {
    const int stride = (9 + alignment - 1) / alignment * alignment;
    std::vector<unsigned char> image(static_cast<std::size_t>(stride + 9), 7);
    for (int row = 0; row < 2; ++row)
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) image[row * stride + i * 3 + k] = static_cast<unsigned char>(colours[row][i][k]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    const GLuint name = uploadTexture(3, 2, image.data(), GL_NEAREST, GL_RGB);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    clearTo(0, 0, 0);
    fullScreen();
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &name);
    for (int row = 0; row < 2; ++row)
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pixel(kWidth * (2 * i + 1) / 6, kHeight * (2 * row + 1) / 4), colours[row][i])
            << "alignment " << alignment << ", texel " << i << " of row " << row;
  }
}

// glPopAttrib puts back the groups its push named and nothing else. Blending
// was off with (one, zero); inside the push it became additive. After the
// pop a red quad over dark green shows whether blending is on, and drawn
// once more with blending on, which factors are in force. (The current
// colour's group alone is left out: Mesa 22's llvmpipe puts back the
// colour it reports but draws with the one before the pop.)
TEST_F(FixedFunction, PopAttribRestoresOnlyTheGroupsOfThePushMask) {
  struct Case {
    const char* name;
    GLbitfield mask;
    bool enableBack, factorsBack;
  };
  const Case cases[] = {{"lighting", GL_LIGHTING_BIT, false, false},
                        {"depth and polygon", GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT, false, false},
                        {"enable", GL_ENABLE_BIT, true, false},
                        {"colour buffer", GL_COLOR_BUFFER_BIT, true, true}};
  const Rgb red{255, 0, 0}, added{255, 128, 0};
  for (const Case& c : cases) {
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColor3f(1, 0, 0);
    glPushAttrib(c.mask);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glPopAttrib();
    GLboolean blending = GL_FALSE;
    glGetBooleanv(GL_BLEND, &blending);
    EXPECT_EQ(blending == GL_TRUE, !c.enableBack) << c.name;
    clearTo(0, 0.5f, 0);
    fullScreen();
    expectNear(centre(), c.enableBack ? red : added, c.name + std::string(", as popped"));
    glEnable(GL_BLEND);
    clearTo(0, 0.5f, 0);
    fullScreen();
    expectNear(centre(), c.factorsBack ? red : added, c.name + std::string(", blending on"));
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
  }
}

// The alpha test keeps the fragments whose alpha passes the function
// against the reference: a quad of alpha 0.5 is drawn or not.
TEST_F(FixedFunction, AlphaTestKeepsTheFragmentsThatPass) {
  struct Case {
    GLenum func;
    float ref;
    bool drawn;
  };
  const Case cases[] = {{GL_GREATER, 0.25f, true}, {GL_GREATER, 0.75f, false}, {GL_LESS, 0.75f, true},
                        {GL_LESS, 0.25f, false},   {GL_GEQUAL, 0.5f, true},    {GL_NOTEQUAL, 0.75f, true},
                        {GL_NEVER, 0.0f, false},   {GL_ALWAYS, 1.0f, true}};
  for (const Case& c : cases) {
    clearTo(0, 0, 0);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(c.func, c.ref);
    glColor4f(1, 1, 1, 0.5f);
    fullScreen();
    glDisable(GL_ALPHA_TEST);
    EXPECT_EQ(centre(), c.drawn ? (Rgb{255, 255, 255}) : (Rgb{0, 0, 0})) << "function 0x" << std::hex << c.func
                                                                          << std::dec << " against " << c.ref;
  }
  glAlphaFunc(GL_ALWAYS, 0.0f);
}

// What the outline font compiles: a normal, then triangles, replayed under
// the modelview and colour of the call.
TEST_F(FixedFunction, DisplayListsReplayTheirGeometryUnderTheCurrentState) {
  const GLuint base = glGenLists(2);
  ASSERT_NE(base, 0u);
  glNewList(base + 1, GL_COMPILE);
  glNormal3f(0, 0, 1);
  glBegin(GL_TRIANGLES);
  glVertex3f(0, 0, 0);
  glVertex3f(0.2f, 0, 0);
  glVertex3f(0, 0.2f, 0);
  glEnd();
  glEndList();
  clearTo(0, 0, 0);
  EXPECT_EQ(centre(), (Rgb{0, 0, 0})) << "compiling draws nothing";
  glColor3f(0, 1, 0);
  glCallList(base + 1);
  glTranslatef(-0.5f, -0.5f, 0);
  glColor3f(1, 0, 0);
  glCallList(base + 1);
  glCallList(base);  // empty
  glLoadIdentity();
  EXPECT_EQ(pixel(330, 250), (Rgb{0, 255, 0}));
  EXPECT_EQ(pixel(170, 130), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(300, 220), (Rgb{0, 0, 0}));
  glDeleteLists(base, 2);
}

TEST_F(FixedFunction, PopAttribRestoresWhatPushAttribSaved) {
  glEnable(GL_DEPTH_TEST);
  glColor3f(0, 0, 1);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  glEnable(GL_LIGHTING);
  glColor3f(1, 0, 0);
  glPopAttrib();

  GLboolean writes = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
  EXPECT_EQ(writes, GL_TRUE);
  float colour[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ((std::array<float, 4>{colour[0], colour[1], colour[2], colour[3]}),
            (std::array<float, 4>{0, 0, 1, 1}));
  // Drawn twice, blue stays blue (no additive blending), the second quad
  // behind the first is hidden (depth test back on), nothing is culled and
  // nothing is lit.
  clearTo(0, 0, 0);
  fullScreen(-0.5f);
  glColor3f(0, 1, 0);
  fullScreen(0.5f);
  EXPECT_EQ(centre(), (Rgb{0, 0, 255}));
  glDisable(GL_DEPTH_TEST);
}

// The render target: the lower-left 256 x 256 of the back buffer into a
// texture, then the buffer cleared. Decal shows the texel by its alpha,
// which a buffer without alpha gives as 1.
TEST_F(FixedFunction, CopiedBackBufferTexturesWithFullAlpha) {
  clearTo(0, 0, 0);
  glViewport(0, 0, 256, 256);
  glColor3f(1, 0.5f, 0.25f);
  rect(-1, -1, 0, 1);
  glColor3f(0, 1, 0);
  rect(0, -1, 1, 1);
  glViewport(0, 0, kWidth, kHeight);
  GLuint target = 0;
  glGenTextures(1, &target);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 256, 256, 0);
  clearTo(0, 0, 0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glColor3f(0, 0, 1);
  fullScreen();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  EXPECT_EQ(pixel(100, 240), (Rgb{255, 128, 64}));
  EXPECT_EQ(pixel(540, 240), (Rgb{0, 255, 0}));
  glDeleteTextures(1, &target);
}

// RGB rows of odd widths come back tightly packed at alignment 1 and
// padded to four bytes at the default alignment.
TEST_F(FixedFunction, ReadPixelsPacksRgbRowsToTheAlignment) {
  clearTo(0, 0, 0);
  glColor3f(1, 0.5f, 0);
  rect(-1, -1, 1, 1);
  std::vector<unsigned char> padded(24, 7);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, 3, 2, GL_RGB, GL_UNSIGNED_BYTE, padded.data());
  const std::vector<unsigned char> row{255, 128, 0, 255, 128, 0, 255, 128, 0};
  EXPECT_TRUE(std::equal(row.begin(), row.end(), padded.begin()));
  EXPECT_TRUE(std::equal(row.begin(), row.end(), padded.begin() + 12));
  EXPECT_EQ(ormel_test::readBackBufferRgb(5, 5, 3, 1), row);
}

}  // namespace
