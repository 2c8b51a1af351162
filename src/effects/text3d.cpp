/*
 * Shares one set of filled-letter display lists across the process and draws strings with them.
 * Text3D::init fills gFont once, and advance and drawString only read it; while listBase is 0 they
 * return zero or draw nothing. drawString gets its starting offset from advance, then moves a pen
 * along by each glyph's cellIncX. setLetteringProjection needs no font and replaces both matrices,
 * so it must come before the caller positions its text.
 */
#include "effects/text3d.h"

#include "platform/api/gl_api.h"

#include "platform/api/outline_font.h"
#include "platform/api/window.h"

#include <cstring>

namespace {

constexpr const char* kFaceName = "Arial";

// The process's one outline font. Character code 255 has no glyph.
struct SharedFont {
  bool created = false;  // init has run, whether or not a face was found
  GLuint listBase = 0;
  platform::GlyphMetrics metrics[platform::kOutlineGlyphCount];
};

SharedFont gFont;

bool hasGlyph(unsigned char code) { return code < platform::kOutlineGlyphCount; }

constexpr double kLetteringFieldOfView = 60.0;
constexpr double kLetteringNear = 1.0;
constexpr double kLetteringFar = 100.0;

}  // namespace

void setLetteringProjection(float* aspect) {
  int width = 0, height = 0;
  platform::getClientSize(&width, &height);
  if (height > 0) *aspect = static_cast<float>(width) / static_cast<float>(height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(kLetteringFieldOfView, *aspect, kLetteringNear, kLetteringFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void Text3D::init() {
  if (gFont.created) return;
  // Set before the attempt, so a failed one is not repeated by later calls and listBase stays 0.
  gFont.created = true;
  const GLuint base = glGenLists(platform::kOutlineGlyphCount);
  if (base == 0) return;
  if (!platform::buildOutlineGlyphs(kFaceName, base, gFont.metrics)) {
    glDeleteLists(base, platform::kOutlineGlyphCount);
    return;
  }
  gFont.listBase = base;
}

GLuint Text3D::listBase() { return gFont.listBase; }

float Text3D::advance(const char* text) {
  if (gFont.listBase == 0) return 0.0f;
  float width = 0.0f;
  for (const char* c = text; *c; ++c) {
    const auto code = static_cast<unsigned char>(*c);
    if (hasGlyph(code)) width += gFont.metrics[code].cellIncX;
  }
  return width;
}

void Text3D::drawString(const char* text) {
  length_ = static_cast<int>(std::strlen(text));
  if (gFont.listBase == 0) return;
  // Two glyphs advancing 0.5 and 0.7 total 1.2, so they are drawn at x = 0.3 and 0.8.
  float x = advance(text) / 4.0f;
  for (int i = 0; i < length_; ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (!hasGlyph(code)) continue;
    glPushMatrix();
    glTranslatef(x, 0.0f, 0.0f);
    glCallList(gFont.listBase + code);
    glPopMatrix();
    x += gFont.metrics[code].cellIncX;
  }
}
