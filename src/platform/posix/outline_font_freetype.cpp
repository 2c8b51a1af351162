#include "platform/api/outline_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

namespace platform {

namespace {

// Curves are cut into chords until no chord strays further than this from
// the curve: about a twentieth of a pixel for captions (some 40 pixels per
// em), still under a pixel for letters filling half the screen.
constexpr double kFlatness = 1.0 / 1024.0;  // em
constexpr int kMaxCurveSegments = 64;

using Point = std::array<GLdouble, 3>;
using Contour = std::vector<Point>;

// Windows-1252 code points for 0x80..0x9F; every other code of the page is
// the Latin-1 code point of the same number.
constexpr unsigned kCodePage80To9F[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Unicode code point a Windows-1252 character code stands for, 0 for the
// five codes that page leaves unassigned.
unsigned codePageToUnicode(unsigned char code) {
  if (code >= 0x80 && code <= 0x9F) return kCodePage80To9F[code - 0x80];
  return code;
}

// Collects the flattened contours of one glyph in em units while FreeType
// walks its outline.
struct ContourBuilder {
  double unitsToEm = 1.0;
  std::vector<Contour> contours;
  Point pen{};

  Point toEm(const FT_Vector* v) const {
    return {static_cast<GLdouble>(v->x) * unitsToEm, static_cast<GLdouble>(v->y) * unitsToEm, 0.0};
  }
  void add(const Point& p) {
    contours.back().push_back(p);
    pen = p;
  }
};

double distance(const Point& a) { return std::hypot(a[0], a[1]); }

// Chords needed so that a curve whose second derivative never exceeds
// `bend` in length deviates at most kFlatness from them: the error of one
// chord over a parameter step h is bend * h^2 / 8.
int segmentsFor(double bend) {
  const int n = static_cast<int>(std::ceil(std::sqrt(bend / (8.0 * kFlatness))));
  return std::clamp(n, 1, kMaxCurveSegments);
}

int moveTo(const FT_Vector* to, void* user) {
  auto* b = static_cast<ContourBuilder*>(user);
  b->contours.emplace_back();
  b->add(b->toEm(to));
  return 0;
}

int lineTo(const FT_Vector* to, void* user) {
  auto* b = static_cast<ContourBuilder*>(user);
  b->add(b->toEm(to));
  return 0;
}

// Quadratic B(t) = (1-t)^2 p0 + 2t(1-t) p1 + t^2 p2; B'' = 2 (p0 - 2 p1 + p2).
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* b = static_cast<ContourBuilder*>(user);
  const Point p0 = b->pen, p1 = b->toEm(control), p2 = b->toEm(to);
  const Point second{p0[0] - 2.0 * p1[0] + p2[0], p0[1] - 2.0 * p1[1] + p2[1], 0.0};
  const int n = segmentsFor(2.0 * distance(second));
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, s = 1.0 - t;
    b->add({s * s * p0[0] + 2.0 * s * t * p1[0] + t * t * p2[0],
            s * s * p0[1] + 2.0 * s * t * p1[1] + t * t * p2[1], 0.0});
  }
  return 0;
}

// Cubic B(t) with control points p0..p3; |B''| <= 6 max(|p0 - 2 p1 + p2|,
// |p1 - 2 p2 + p3|). TrueType faces never use these, other outline formats do.
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* b = static_cast<ContourBuilder*>(user);
  const Point p0 = b->pen, p1 = b->toEm(c1), p2 = b->toEm(c2), p3 = b->toEm(to);
  const double bendA = distance({p0[0] - 2.0 * p1[0] + p2[0], p0[1] - 2.0 * p1[1] + p2[1], 0.0});
  const double bendB = distance({p1[0] - 2.0 * p2[0] + p3[0], p1[1] - 2.0 * p2[1] + p3[1], 0.0});
  const int n = segmentsFor(6.0 * std::max(bendA, bendB));
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, s = 1.0 - t;
    const double w0 = s * s * s, w1 = 3.0 * s * s * t, w2 = 3.0 * s * t * t, w3 = t * t * t;
    b->add({w0 * p0[0] + w1 * p1[0] + w2 * p2[0] + w3 * p3[0],
            w0 * p0[1] + w1 * p1[1] + w2 * p2[1] + w3 * p3[1], 0.0});
  }
  return 0;
}

// FreeType closes every contour with a segment back to its first point;
// the tessellator closes contours itself, so the repeated point goes.
void dropClosingPoints(std::vector<Contour>& contours) {
  for (Contour& c : contours) {
    if (c.size() > 1 && c.front() == c.back()) c.pop_back();
  }
  std::erase_if(contours, [](const Contour& c) { return c.size() < 3; });
}

// Where the tessellator's primitives go: into the display list being
// compiled (the desktop's letters) or into a table of triangles (the
// build-time copy for platforms without fontconfig, FreeType or GLU).
class PrimitiveSink {
 public:
  virtual ~PrimitiveSink() = default;
  virtual void begin(GLenum type) = 0;
  virtual void vertex(const GLdouble* xyz) = 0;
  virtual void end() = 0;
};

class DisplayListSink : public PrimitiveSink {
 public:
  void begin(GLenum type) override { glBegin(type); }
  void vertex(const GLdouble* xyz) override { glVertex3dv(xyz); }
  void end() override { glEnd(); }
};

// Turns the fans, strips and lists the tessellator emits into separate
// counter-clockwise triangles: the same triangles, one primitive type.
class TriangleSink : public PrimitiveSink {
 public:
  explicit TriangleSink(std::vector<float>* xy) : xy_(xy) {}
  void begin(GLenum type) override {
    type_ = type;
    corners_.clear();
  }
  void vertex(const GLdouble* xyz) override {
    corners_.push_back({xyz[0], xyz[1], 0.0});
    const std::size_t n = corners_.size();
    if (n < 3) return;
    switch (type_) {
      case GL_TRIANGLES:
        if (n % 3 == 0) emit(n - 3, n - 2, n - 1);
        break;
      case GL_TRIANGLE_FAN: emit(0, n - 2, n - 1); break;
      case GL_TRIANGLE_STRIP:
        // Every second strip triangle runs the other way round.
        if (n % 2 == 1)
          emit(n - 3, n - 2, n - 1);
        else
          emit(n - 2, n - 3, n - 1);
        break;
      default: break;
    }
  }
  void end() override { corners_.clear(); }

 private:
  void emit(std::size_t a, std::size_t b, std::size_t c) {
    for (std::size_t i : {a, b, c}) {
      xy_->push_back(static_cast<float>(corners_[i][0]));
      xy_->push_back(static_cast<float>(corners_[i][1]));
    }
  }

  std::vector<float>* xy_;
  GLenum type_ = GL_TRIANGLES;
  std::vector<Point> corners_;
};

// What the tessellator hands back to every callback of one glyph: the sink
// and the vertices it creates where edges cross, kept until the glyph is
// done.
struct TessOutput {
  PrimitiveSink* sink = nullptr;
  std::deque<Point> created;
};

void GLAPIENTRY onBegin(GLenum type, void* user) { static_cast<TessOutput*>(user)->sink->begin(type); }
void GLAPIENTRY onVertex(void* vertex, void* user) {
  static_cast<TessOutput*>(user)->sink->vertex(static_cast<const GLdouble*>(vertex));
}
void GLAPIENTRY onEnd(void* user) { static_cast<TessOutput*>(user)->sink->end(); }
void GLAPIENTRY onCombine(GLdouble coords[3], void* /*neighbours*/[4], GLfloat /*weights*/[4],
                          void** result, void* user) {
  auto* out = static_cast<TessOutput*>(user);
  out->created.push_back({coords[0], coords[1], coords[2]});
  *result = out->created.back().data();
}

GLUtesselator* newGlyphTessellator() {
  GLUtesselator* tess = gluNewTess();
  if (!tess) return nullptr;
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&onBegin));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&onVertex));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&onEnd));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&onCombine));
  // TrueType draws outer contours clockwise and holes counter-clockwise, and
  // lets contours overlap (accented and composite letters): a point is ink
  // when the contours around it do not cancel out.
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  // With the normal fixed, every triangle comes out counter-clockwise as
  // seen from +z, whichever way the contours run.
  gluTessNormal(tess, 0.0, 0.0, 1.0);
  return tess;
}

void tessellate(GLUtesselator* tess, const std::vector<Contour>& contours, PrimitiveSink* sink) {
  TessOutput out;
  out.sink = sink;
  gluTessBeginPolygon(tess, &out);
  for (const Contour& contour : contours) {
    gluTessBeginContour(tess);
    for (const Point& p : contour) {
      gluTessVertex(tess, const_cast<GLdouble*>(p.data()), const_cast<GLdouble*>(p.data()));
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
}

// The flattened contours and metrics of every code of the face, handed to
// `glyph` one code after the other.
template <typename GlyphFn>
void walkGlyphs(FT_Face face, GlyphFn&& glyph) {
  const double unitsToEm = 1.0 / face->units_per_EM;
  const auto em = [unitsToEm](FT_Pos v) { return static_cast<float>(v * unitsToEm); };
  const FT_Outline_Funcs walk = {&moveTo, &lineTo, &conicTo, &cubicTo, 0, 0};

  for (int code = 0; code < kOutlineGlyphCount; ++code) {
    GlyphMetrics metrics;
    ContourBuilder builder;
    builder.unitsToEm = unitsToEm;
    const FT_UInt index = FT_Get_Char_Index(face, codePageToUnicode(static_cast<unsigned char>(code)));
    if (index != 0 &&
        FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      const FT_Glyph_Metrics& m = face->glyph->metrics;
      metrics = {em(m.width), em(m.height), em(m.horiBearingX), em(m.horiBearingY), em(m.horiAdvance), 0.0f};
      if (FT_Outline_Decompose(&face->glyph->outline, &walk, &builder) != 0) builder.contours.clear();
      dropClosingPoints(builder.contours);
    }
    glyph(code, metrics, builder.contours);
  }
}

// Opens the best match for `family` and calls use(face, tessellator);
// false when no face matches or it cannot be read.
template <typename UseFn>
bool withGlyphFace(const char* family, UseFn&& use) {
  const OutlineFace location = findOutlineFace(family);
  if (location.file.empty()) return false;

  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool used = false;
  if (FT_New_Face(library, location.file.c_str(), location.index, &face) == 0) {
    if (FT_IS_SCALABLE(face) && face->units_per_EM > 0) {
      if (GLUtesselator* tess = newGlyphTessellator()) {
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        use(face, tess);
        gluDeleteTess(tess);
        used = true;
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return used;
}

}  // namespace

OutlineFace findOutlineFace(const char* family) {
  OutlineFace found;
  if (!FcInit()) return found;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return found;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcBool scalable = FcFalse;
    FcChar8* file = nullptr;
    if (FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      found.file = reinterpret_cast<const char*>(file);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &found.index) != FcResultMatch) found.index = 0;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

bool buildOutlineGlyphs(const char* family, GLuint listBase, GlyphMetrics* metrics) {
  return withGlyphFace(family, [&](FT_Face face, GLUtesselator* tess) {
    DisplayListSink sink;
    walkGlyphs(face, [&](int code, const GlyphMetrics& m, const std::vector<Contour>& contours) {
      metrics[code] = m;
      glNewList(listBase + static_cast<GLuint>(code), GL_COMPILE);
      if (!contours.empty()) {
        glNormal3f(0.0f, 0.0f, 1.0f);
        tessellate(tess, contours, &sink);
      }
      glEndList();
    });
  });
}

bool tessellateOutlineGlyphs(const char* family, std::vector<GlyphTriangles>* glyphs) {
  glyphs->assign(kOutlineGlyphCount, GlyphTriangles{});
  return withGlyphFace(family, [&](FT_Face face, GLUtesselator* tess) {
    walkGlyphs(face, [&](int code, const GlyphMetrics& m, const std::vector<Contour>& contours) {
      GlyphTriangles& glyph = (*glyphs)[code];
      glyph.metrics = m;
      TriangleSink sink(&glyph.xy);
      if (!contours.empty()) tessellate(tess, contours, &sink);
    });
  });
}

}  // namespace platform
