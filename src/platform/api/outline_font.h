// outline_font.h: flat filled letters from the system's outline fonts.
//
// On Windows the window system builds them: wglUseFontOutlines on the GL
// context's device context, for the face of that name (or the one the
// system substitutes for it). Elsewhere it finds a scalable face by family
// name with fontconfig (its best match: a metric-compatible substitute
// when the named face is not installed),
// reads each glyph outline with FreeType, flattens its curves and fills it
// with the GLU tessellator under the nonzero winding rule, compiling one GL
// display list per character code of the Western (Windows-1252) code page:
//
//     GLuint base = glGenLists(platform::kOutlineGlyphCount);
//     platform::GlyphMetrics metrics[platform::kOutlineGlyphCount];
//     if (platform::buildOutlineGlyphs("Arial", base, metrics)) {
//       glCallList(base + 'A');    // "A" with its origin at the pen position
//       glTranslatef(metrics['A'].cellIncX, 0.0f, 0.0f);
//     }
//
// Units are those of the em square (1.0 = one em), y up from the baseline,
// letters in the z = 0 plane facing +z with counter-clockwise triangles. A
// list leaves the modelview where it found it. Needs a current GL context.
#pragma once

#include "platform/api/gl_api.h"

#include <string>
#include <vector>

namespace platform {

constexpr int kOutlineGlyphCount = 255;  // character codes 0..254

// Per character, in em units: the black box around the ink, its upper-left
// corner relative to the pen position, and the pen advance.
struct GlyphMetrics {
  float blackBoxX = 0.0f;
  float blackBoxY = 0.0f;
  float originX = 0.0f;
  float originY = 0.0f;
  float cellIncX = 0.0f;
  float cellIncY = 0.0f;
};

#ifndef _WIN32
struct OutlineFace {
  std::string file;  // empty when nothing scalable matched
  int index = 0;     // face number inside the file
};

// The best-matching scalable face for a family name.
OutlineFace findOutlineFace(const char* family);
#endif

// Compiles the glyphs of codes 0..254 into the lists listBase + code and
// fills metrics[code]. Codes without a glyph in the face get an empty list
// and zero metrics. Returns false, compiling nothing, when no face matches
// or the face cannot be read.
bool buildOutlineGlyphs(const char* family, GLuint listBase, GlyphMetrics* metrics);

// The same letters as plain data, for the build-time font table of a
// platform without fontconfig, FreeType or GLU (the browser): the face,
// the flattening and the tessellation of buildOutlineGlyphs, each glyph's
// fans and strips given as separate counter-clockwise triangles. Desktop
// only; false when no face matches.
struct GlyphTriangles {
  GlyphMetrics metrics;
  std::vector<float> xy;  // x, y of three corners per triangle, em units
};
bool tessellateOutlineGlyphs(const char* family, std::vector<GlyphTriangles>* glyphs);

}  // namespace platform
