#include <windows.h>

#include "platform/api/outline_font.h"

namespace platform {

namespace {

// The em square of wglUseFontOutlines is 1.0 whatever the font's height,
// so the default size will do.
HFONT createFace(const char* family, int height = 0) {
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, family);
}

// The advances wglUseFontOutlines reports come from the hinted glyphs and
// may be a font unit off the face's design (1480 for 1479 units of "H"):
// the captions were laid out for the design advances, as every other
// platform gives them, so those are read unhinted at one pixel per font
// unit and replace the reported ones.
void useDesignAdvances(HDC dc, const char* family, GlyphMetrics* metrics) {
  OUTLINETEXTMETRICA outline{};
  outline.otmSize = sizeof outline;
  if (!GetOutlineTextMetricsA(dc, sizeof outline, &outline) || outline.otmEMSquare == 0) return;
  const int em = static_cast<int>(outline.otmEMSquare);
  HFONT unitFont = createFace(family, -em);
  if (!unitFont) return;
  HGDIOBJ previous = SelectObject(dc, unitFont);
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  for (int code = 0; code < kOutlineGlyphCount; ++code) {
    GLYPHMETRICS glyph{};
    if (GetGlyphOutlineA(dc, static_cast<UINT>(code), GGO_METRICS | GGO_UNHINTED, &glyph, 0, nullptr,
                         &identity) != GDI_ERROR)
      metrics[code].cellIncX = static_cast<float>(glyph.gmCellIncX) / static_cast<float>(em);
  }
  SelectObject(dc, previous);
  DeleteObject(unitFont);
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
  if (built) {
    for (int code = 0; code < kOutlineGlyphCount; ++code) {
      const GLYPHMETRICSFLOAT& g = glyphs[code];
      metrics[code] = GlyphMetrics{g.gmfBlackBoxX,      g.gmfBlackBoxY, g.gmfptGlyphOrigin.x,
                                   g.gmfptGlyphOrigin.y, g.gmfCellIncX, g.gmfCellIncY};
    }
    useDesignAdvances(dc, family, metrics);
  }
  SelectObject(dc, previous);
  DeleteObject(font);
  if (!built) {
    glDeleteLists(glyphBase, kOutlineGlyphCount);
    return false;
  }
  for (int code = 0; code < kOutlineGlyphCount; ++code) {
    glNewList(listBase + static_cast<GLuint>(code), GL_COMPILE);
    glPushMatrix();
    glCallList(glyphBase + static_cast<GLuint>(code));
    glPopMatrix();
    glEndList();
  }
  return true;
}

}  // namespace platform
