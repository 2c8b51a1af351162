// The font table of the browser build is made from tessellateOutlineGlyphs:
// its triangles must draw exactly the letters the desktop's display lists
// draw, and survive back-face culling as the lists do.
#include <gtest/gtest.h>

#include "platform/api/gl_api.h"

#include <cstring>
#include <vector>

#include "platform/api/outline_font.h"
#include "support/gl_context.h"

namespace {

constexpr char kSample[] = "Og&8@%\xC9\x80";  // curves, holes, overlaps, accents, the euro
constexpr float kPixelsPerEm = 70.0f;

class OutlineGlyphTriangles : public ormel_test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 640.0, 0.0, 480.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1.0f, 1.0f, 1.0f);
  }

  // Draws the sample along a baseline, each letter by `draw(code)`.
  template <typename DrawFn>
  std::vector<unsigned char> drawSample(const platform::GlyphMetrics* metrics, DrawFn&& draw) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(8.0f, 200.0f, 0.0f);
    glScalef(kPixelsPerEm, kPixelsPerEm, 1.0f);
    for (const char* c = kSample; *c; ++c) {
      const auto code = static_cast<unsigned char>(*c);
      draw(code);
      glTranslatef(metrics[code].cellIncX, 0.0f, 0.0f);
    }
    return ormel_test::readBackBufferRgb(0, 0, 640, 480);
  }
};

TEST_F(OutlineGlyphTriangles, DrawTheSamePixelsAsTheDisplayListsWithCullingOn) {
  std::vector<platform::GlyphTriangles> glyphs;
  ASSERT_TRUE(platform::tessellateOutlineGlyphs("Arial", &glyphs)) << "no outline face (fonts-liberation)";
  ASSERT_EQ(glyphs.size(), static_cast<std::size_t>(platform::kOutlineGlyphCount));

  const GLuint base = glGenLists(platform::kOutlineGlyphCount);
  platform::GlyphMetrics listMetrics[platform::kOutlineGlyphCount];
  ASSERT_TRUE(platform::buildOutlineGlyphs("Arial", base, listMetrics));

  for (int code = 0; code < platform::kOutlineGlyphCount; ++code) {
    SCOPED_TRACE(code);
    const platform::GlyphMetrics& a = glyphs[code].metrics;
    EXPECT_EQ(std::memcmp(&a, &listMetrics[code], sizeof a), 0);
    EXPECT_EQ(glyphs[code].xy.size() % 6, 0u);
  }
  EXPECT_TRUE(glyphs[' '].xy.empty());
  EXPECT_FALSE(glyphs[0x80].xy.empty());  // the euro sign of the code page

  const std::vector<unsigned char> fromLists =
      drawSample(listMetrics, [&](unsigned char code) { glCallList(base + code); });
  const std::vector<unsigned char> fromTriangles = drawSample(listMetrics, [&](unsigned char code) {
    const std::vector<float>& xy = glyphs[code].xy;
    glBegin(GL_TRIANGLES);
    for (std::size_t i = 0; i < xy.size(); i += 2) glVertex3f(xy[i], xy[i + 1], 0.0f);
    glEnd();
  });
  glDeleteLists(base, platform::kOutlineGlyphCount);

  std::size_t lit = 0, differing = 0;
  for (std::size_t i = 0; i < fromLists.size(); ++i) {
    lit += fromLists[i] != 0;
    differing += fromLists[i] != fromTriangles[i];
  }
  EXPECT_GT(lit, 10000u);  // the letters are there at all
  EXPECT_EQ(differing, 0u);
}

}  // namespace
