#include "effects/text3d.h"

#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cstring>

#include "effects/font_context.h"
#include "platform/api/gl_api.h"
#include "platform/api/outline_font.h"

namespace {

class Text3DTest : public FontContextTest {
 protected:
  void SetUp() override {
    FontContextTest::SetUp();
    text.init();
    ASSERT_NE(Text3D::listBase(), 0u) << "no outline font: is fonts-liberation installed?";
  }
  Text3D text;
};

// Big letters: an orthographic view 4 x 3 em wide (160 pixels per em)
// with the pen 0.2 em from the left edge and 1 em above the bottom.
constexpr float kPixelsPerEm = kWidth / 4.0f;
constexpr float kPenX = 0.2f;
constexpr float kPenY = 1.0f;

void largeLetterView() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-2.0, 2.0, -1.5, 1.5, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(-2.0f + kPenX, -1.5f + kPenY, 0.0f);
}

int litPixels(const std::vector<unsigned char>& red) {
  return static_cast<int>(std::count_if(red.begin(), red.end(), [](unsigned char v) { return v > 0; }));
}

TEST_F(Text3DTest, BuildsOneListPerCharacterCodeOnce) {
  const GLuint base = Text3D::listBase();
  for (GLuint code = 0; code < 255; ++code) EXPECT_TRUE(glIsList(base + code)) << code;
  Text3D other;
  other.init();
  EXPECT_EQ(Text3D::listBase(), base);
  // No second block was reserved: the next free names follow the font.
  const GLuint next = glGenLists(1);
  EXPECT_GE(next, base + 255);
  glDeleteLists(next, 1);
}

// The captions were laid out for the advances of the face the show was
// designed with; a metric-compatible face has exactly these (font units
// of a 2048-unit em).
TEST_F(Text3DTest, AdvancesMatchTheDesignFaceMetrics) {
  const struct {
    const char* text;
    int units;
  } cases[] = {
      {"loose lines", 9677},  {"travelling cubes", 14230}, {"past memories", 13430},
      {"motions", 7171},      {"shadecluster", 11612},     {"end of intro", 10247},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(Text3D::advance(c.text), c.units / 2048.0f) << c.text;
}

TEST_F(Text3DTest, AdvanceIsTheSumOfTheFaceAdvances) {
  const platform::OutlineFace location = platform::findOutlineFace("Arial");
  ASSERT_FALSE(location.file.empty());
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, location.file.c_str(), location.index, &face), 0);
  const char* sample = "Quick, zany jive: 42% & (B)!";
  float expected = 0.0f;
  for (const char* c = sample; *c; ++c) {
    FT_Fixed units = 0;
    FT_Get_Advance(face, FT_Get_Char_Index(face, static_cast<unsigned char>(*c)), FT_LOAD_NO_SCALE, &units);
    expected += static_cast<float>(static_cast<double>(units) / face->units_per_EM);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  EXPECT_FLOAT_EQ(Text3D::advance(sample), expected);
}

TEST_F(Text3DTest, EmptyTextDrawsAndMovesNothing) {
  largeLetterView();
  GLfloat before[16], after[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  text.drawString("");
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
  EXPECT_EQ(litPixels(grabRed()), 0);
}

// The pen starts a quarter of the string's advance right of the origin, and
// each letter lands at the running sum of the advances before it.
TEST_F(Text3DTest, LettersStartAQuarterOfTheAdvanceRightOfTheOrigin) {
  largeLetterView();
  GLfloat before[16], after[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  text.drawString("HH");
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);

  const std::vector<unsigned char> red = grabRed();
  int first = kWidth, last = -1;  // lit columns
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < kHeight; ++y) {
      if (red[y * kWidth + x]) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  // "H" has 164 font units on either side of its ink.
  const float bearing = 164.0f / 2048.0f;
  const float h = Text3D::advance("H");
  const float inkLeft = (kPenX + 2.0f * h / 4.0f + bearing) * kPixelsPerEm;
  const float inkRight = (kPenX + 2.0f * h / 4.0f + 2.0f * h - bearing) * kPixelsPerEm;
  EXPECT_NEAR(first, inkLeft, 1.5f);
  EXPECT_NEAR(last, inkRight, 1.5f);
}

// The counters of o, e, a, 8 and B are holes, and the letters are drawn
// under back-face culling, so every triangle faces the eye.
TEST_F(Text3DTest, LettersKeepTheirHoles) {
  largeLetterView();
  text.drawString("oeaB8");
  saveFrame("text3d-holes");
  const std::vector<unsigned char> red = grabRed();
  EXPECT_GT(litPixels(red), 15000);
  // The middle of the "o", half its x-height above the baseline.
  const float start = kPenX + Text3D::advance("oeaB8") / 4.0f;
  const int cx = static_cast<int>((start + Text3D::advance("o") / 2.0f) * kPixelsPerEm);
  const int cy = static_cast<int>((kPenY + 0.26f) * kPixelsPerEm);
  EXPECT_EQ(red[cy * kWidth + cx], 0);
  EXPECT_EQ(red[cy * kWidth + cx + static_cast<int>(0.2f * kPixelsPerEm)], 255);  // the ring
}

}  // namespace
