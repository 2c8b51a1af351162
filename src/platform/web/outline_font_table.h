// outline_font_table.h: the letters of the outline font as a table made at
// build time, for a platform that cannot read fonts itself (the browser).
//
// ormel-fontbake runs the desktop's face lookup and tessellation
// (tessellateOutlineGlyphs) and writes this table as C++; the build
// compiles it into the browser's platform library, with the face's
// licence copied beside it:
//
//     const BakedGlyph& a = kBakedGlyphs['A'];
//     for (int i = 0; i < a.corners; ++i)
//       use(kBakedCorners[2 * (a.first + i)], kBakedCorners[2 * (a.first + i) + 1]);
#pragma once

#include "platform/api/outline_font.h"

namespace platform {

struct BakedGlyph {
  int first;    // the glyph's first corner in kBakedCorners
  int corners;  // three per counter-clockwise triangle
  GlyphMetrics metrics;
};

extern const char kBakedFaceFile[];  // the file the face came from, without its folder
extern const int kBakedFaceIndex;
extern const float kBakedCorners[];  // x, y per corner, em units
extern const BakedGlyph kBakedGlyphs[kOutlineGlyphCount];

}  // namespace platform
