#include <windows.h>

#include "platform/outline_font.h"

namespace platform {

namespace {

// The em square of wglUseFontOutlines is 1.0 whatever the font's height,
// so the default size will do.
HFONT createFace(const char* family) {
  return CreateFontA(0, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, family);
}

}  // namespace

// The window system's lists end with a move of the pen by the advance;
// ours must leave the modelview where they found it, so each of our lists
// calls the system's glyph between a push and a pop of the matrix.
bool buildOutlineGlyphs(const char* family, GLuint listBase, GlyphMetrics* metrics) {
  HDC dc = wglGetCurrentDC();
  if (!dc) return false;
  HFONT font = createFace(family);
  if (!font) return false;
  const GLuint glyphBase = glGenLists(kOutlineGlyphCount);
  if (glyphBase == 0) {
    DeleteObject(font);
    return false;
  }
  GLYPHMETRICSFLOAT glyphs[kOutlineGlyphCount];
  HGDIOBJ previous = SelectObject(dc, font);
  const bool built = wglUseFontOutlinesA(dc, 0, kOutlineGlyphCount, glyphBase, 0.0f, 0.0f,
                                         WGL_FONT_POLYGONS, glyphs) != FALSE;
  SelectObject(dc, previous);
  DeleteObject(font);
  if (!built) {
    glDeleteLists(glyphBase, kOutlineGlyphCount);
    return false;
  }
  for (int code = 0; code < kOutlineGlyphCount; ++code) {
    const GLYPHMETRICSFLOAT& g = glyphs[code];
    metrics[code] = GlyphMetrics{g.gmfBlackBoxX,      g.gmfBlackBoxY, g.gmfptGlyphOrigin.x,
                                 g.gmfptGlyphOrigin.y, g.gmfCellIncX, g.gmfCellIncY};
    glNewList(listBase + static_cast<GLuint>(code), GL_COMPILE);
    glPushMatrix();
    glCallList(glyphBase + static_cast<GLuint>(code));
    glPopMatrix();
    glEndList();
  }
  return true;
}

}  // namespace platform
