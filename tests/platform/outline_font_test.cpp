// The outline glyphs keep one contract on every desktop, whoever builds
// them (the window system on Windows, fontconfig and FreeType on Linux):
// em units with the advances of the face the show was designed with,
// filled letters inside their black boxes, and lists that leave the
// modelview where they found it.
#include "platform/api/outline_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "support/gl_context.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// An orthographic view 2 em wide: 320 pixels per em, the pen at the origin
// a quarter em from the left and bottom edges.
constexpr double kPixelsPerEm = kWidth / 2.0;
constexpr double kLeftEm = -0.25;
constexpr double kBottomEm = -0.25;

class OutlineFont : public ormel_test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    base = glGenLists(platform::kOutlineGlyphCount);
    ASSERT_NE(base, 0u);
    ASSERT_TRUE(platform::buildOutlineGlyphs("Arial", base, metrics))
        << "no outline font: is fonts-liberation installed?";
  }
  void TearDown() override {
    glDeleteLists(base, platform::kOutlineGlyphCount);
    GlTest::TearDown();
  }

  float advance(const char* text) const {
    float sum = 0.0f;
    for (const char* c = text; *c; ++c) sum += metrics[static_cast<unsigned char>(*c)].cellIncX;
    return sum;
  }

  GLuint base = 0;
  platform::GlyphMetrics metrics[platform::kOutlineGlyphCount];
};

// Font units of a 2048-unit em, as the captions were laid out for them.
TEST_F(OutlineFont, AdvancesAreTheDesignFaceMetricsInEm) {
  const struct {
    const char* text;
    int units;
  } cases[] = {{"loose lines", 9677}, {"travelling cubes", 14230}, {"shadecluster", 11612}, {"H", 1479}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(advance(c.text), c.units / 2048.0f) << c.text;
}

TEST_F(OutlineFont, ListsLeaveTheModelviewWhereTheyFoundIt) {
  glMatrixMode(GL_MODELVIEW);
  for (const char c : {'A', 'g', 'W', ' '}) {
    glLoadIdentity();
    glTranslatef(0.25f, -0.5f, 0.0f);
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    glCallList(base + static_cast<unsigned char>(c));
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << c;
  }
}

// The letters are filled polygons in the z = 0 plane, and their ink lies
// in the black box the metrics give (upper-left corner at the origin
// offsets, y up from the baseline).
TEST_F(OutlineFont, LettersFillTheirBlackBoxes) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(kLeftEm, kLeftEm + kWidth / kPixelsPerEm, kBottomEm, kBottomEm + kHeight / kPixelsPerEm, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  for (const char c : {'H', 'o', 'g'}) {
    SCOPED_TRACE(c);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 1.0f);
    glCallList(base + static_cast<unsigned char>(c));
    const std::vector<unsigned char> rgb = ormel_test::readBackBufferRgb(0, 0, kWidth, kHeight);
    int left = kWidth, right = -1, bottom = kHeight, top = -1, lit = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (rgb[3 * (y * kWidth + x)] > 128) {
          ++lit;
          left = std::min(left, x);
          right = std::max(right, x);
          bottom = std::min(bottom, y);
          top = std::max(top, y);
        }
    const platform::GlyphMetrics& m = metrics[static_cast<unsigned char>(c)];
    const auto column = [](double em) { return (em - kLeftEm) * kPixelsPerEm; };
    const auto row = [](double em) { return (em - kBottomEm) * kPixelsPerEm; };
    const double kEdge = 2.0;  // pixels: rasterisation at the box's edges
    EXPECT_NEAR(left, column(m.originX), kEdge);
    EXPECT_NEAR(right + 1, column(m.originX + m.blackBoxX), kEdge);
    EXPECT_NEAR(top + 1, row(m.originY), kEdge);
    EXPECT_NEAR(bottom, row(m.originY - m.blackBoxY), kEdge);
    // Filled, not outlined: well over a third of the box is ink.
    EXPECT_GT(lit, m.blackBoxX * m.blackBoxY * kPixelsPerEm * kPixelsPerEm / 3.0);
  }
}

}  // namespace
