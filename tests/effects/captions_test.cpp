#include "effects/captions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/font_context.h"
#include "effects/text3d.h"
#include "platform/api/gl_api.h"
#include "support/fnv1a.h"
#include "support/golden_image.h"

namespace {

class CaptionsTest : public FontContextTest {
 protected:
  void SetUp() override {
    FontContextTest::SetUp();
    initCaptions();
    ASSERT_NE(Text3D::listBase(), 0u) << "no outline font: is fonts-liberation installed?";
  }
};

// Where a point of the caption plane (depth -10) lands on a 640 x 480
// window under the captions' 60 degree perspective.
struct WindowPoint {
  float x, y;
};
WindowPoint project(float x, float y) {
  const float focal = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
  const float aspect = static_cast<float>(kWidth) / kHeight;
  return {(1.0f + focal / aspect * x / 10.0f) * kWidth / 2.0f, (1.0f + focal * y / 10.0f) * kHeight / 2.0f};
}

// The ink of a line of lower-case letters and spaces on the caption
// baseline lies within its advance and between the descender and the
// ascender of the face (in em).
#ifdef ORMEL_FREETYPE_OUTLINES
constexpr bool kFreeTypeOutlines = true;
#else
constexpr bool kFreeTypeOutlines = false;
#endif
constexpr float kDescender = -0.22f;
constexpr float kAscender = 0.75f;
constexpr float kBaseline = -5.5f;

void expectStateLeftByCaption() {
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  GLfloat left[16], expected[16];
  glGetFloatv(GL_PROJECTION_MATRIX, left);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(60.0, static_cast<double>(kWidth) / kHeight, 1.0, 100.0);
  glGetFloatv(GL_PROJECTION_MATRIX, expected);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(left[i], expected[i], 1e-6f) << i;
}

// FNV-1a over the red channel: pins the lettering of FreeType's outlines
// to the frames that were looked at (golden/captions/). A change here means
// new pictures to review: a different face, flattening or tessellation.
// The window system's outlines (Windows) give the same pictures up to the
// edges of the glyphs: there only the pictures' tolerance holds.
const ormel_test::GoldenSet kCaptionPictures{"tests/effects/golden/captions"};

::testing::AssertionResult matchesReviewedFrame(const std::string& name) {
  return ormel_test::matchesGolden(kCaptionPictures, name, kWidth, kHeight, frameTopFirst());
}

std::uint32_t frameChecksum() { return ormel_test::fnv1a32(grabRed()); }

struct FadedCaption {
  const char* name;
  void (*draw)(float delta);
  const char* text;
  float x;
  std::uint32_t checksum;
};

const FadedCaption kFadedCaptions[] = {
    {"travelling-cubes", drawCaptionTravellingCubes, "travelling cubes", -9.0f, 2812772805u},
    {"loose-lines", drawCaptionLooseLines, "loose lines", -8.5f, 1149517765u},
    {"past-memories", drawCaptionPastMemories, "past memories", -9.0f, 1566372421u},
    {"motions", drawCaptionMotions, "motions", 3.0f, 2292006213u},
    {"shadecluster", drawCaptionShadeCluster, "shadecluster", 1.0f, 1963491909u},
};

// Each caption is dark during its 1 second delay, then rises; at full
// level it adds half brightness, in the strip that its x, the quarter-
// advance start and the depth of 10 units place it, and nowhere else.
TEST_F(CaptionsTest, FadedCaptionsLightOnlyTheirStrip) {
  for (const FadedCaption& caption : kFadedCaptions) {
    SCOPED_TRACE(caption.text);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    caption.draw(0.5f);
    EXPECT_EQ(litArea().count, 0) << "lit during the delay";
    caption.draw(0.75f);  // delay over: rising from the next frame on
    caption.draw(1.0f);   // level 1
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    caption.draw(0.0f);
    expectStateLeftByCaption();
    EXPECT_TRUE(matchesReviewedFrame("caption-" + std::string(caption.name)));
    if (kFreeTypeOutlines) {
      EXPECT_EQ(frameChecksum(), caption.checksum);
    }

    const float advance = Text3D::advance(caption.text);
    const float start = caption.x + advance / 4.0f;
    const WindowPoint low = project(start, kBaseline + kDescender);
    const WindowPoint high = project(start + advance, kBaseline + kAscender);
    const LitArea box = litArea();
    ASSERT_GT(box.count, 500);
    EXPECT_EQ(box.brightest, 128);  // 0.5 x level 1
    EXPECT_GE(box.left, low.x - 1.0f);
    EXPECT_LE(box.right, high.x + 1.0f);
    EXPECT_GE(box.bottom, low.y - 1.0f);
    EXPECT_LE(box.top, high.y + 1.0f);
    // The ink spans the strip, up to the window's right edge.
    const float visibleRight = std::min(high.x, static_cast<float>(kWidth - 1));
    EXPECT_GE(box.right - box.left, 0.95f * (visibleRight - low.x));
  }
}

// "end of intro" breathes with time, 0.5 + 0.49 sin(2 t), at half brightness.
TEST_F(CaptionsTest, EndOfIntroPulsesWithTime) {
  const struct {
    float time;
    int brightest;
  } cases[] = {
      {0.7853982f, 126},  // sin = 1: level 0.99
      {0.0f, 64},         // level 0.5
      {2.3561945f, 1},    // sin = -1: level 0.01
  };
  for (const auto& c : cases) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawCaptionEndOfIntro(c.time);
    expectStateLeftByCaption();
    const LitArea box = litArea();
    EXPECT_EQ(box.brightest, c.brightest) << "time " << c.time;
  }
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawCaptionEndOfIntro(0.7853982f);
  EXPECT_TRUE(matchesReviewedFrame("caption-end-of-intro"));
  if (kFreeTypeOutlines) {
    EXPECT_EQ(frameChecksum(), 643354299u);
  }
  const float advance = Text3D::advance("end of intro");
  const WindowPoint low = project(1.0f + advance / 4.0f, kBaseline + kDescender);
  const WindowPoint high = project(1.0f + advance * 1.25f, kBaseline + kAscender);
  const LitArea box = litArea();
  EXPECT_GE(box.left, low.x - 1.0f);
  EXPECT_LE(box.right, high.x + 1.0f);
  EXPECT_GE(box.bottom, low.y - 1.0f);
  EXPECT_LE(box.top, high.y + 1.0f);
}

}  // namespace
