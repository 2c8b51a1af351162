#include "platform/api/gl_api.h"
#include "platform/api/outline_font.h"
#include "platform/web/outline_font_table.h"

namespace platform {

// The page has no fonts to look up: every family gets the face the build
// found, as fontconfig gives its best match for any name.
OutlineFace findOutlineFace(const char*) { return OutlineFace{kBakedFaceFile, kBakedFaceIndex}; }

// The same lists as the desktop's, from the triangles its tessellator made.
bool buildOutlineGlyphs(const char*, GLuint listBase, GlyphMetrics* metrics) {
  for (int code = 0; code < kOutlineGlyphCount; ++code) {
    const BakedGlyph& glyph = kBakedGlyphs[code];
    metrics[code] = glyph.metrics;
    glNewList(listBase + static_cast<GLuint>(code), GL_COMPILE);
    if (glyph.corners > 0) {
      glNormal3f(0.0f, 0.0f, 1.0f);
      glBegin(GL_TRIANGLES);
      const float* xy = kBakedCorners + 2 * glyph.first;
      for (int i = 0; i < glyph.corners; ++i) glVertex3f(xy[2 * i], xy[2 * i + 1], 0.0f);
      glEnd();
    }
    glEndList();
  }
  return true;
}

}  // namespace platform
