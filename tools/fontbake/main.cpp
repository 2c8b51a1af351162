// ormel-fontbake FAMILY OUT.cpp: the outline font as a C++ table.
//
// Finds the face the desktop would use for FAMILY, tessellates its letters
// exactly as the desktop does, and writes them as the table declared in
// platform/web/outline_font_table.h. Floats are written with nine significant
// digits, which gives back the very same floats when compiled.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/api/outline_font.h"
#include "tool_main.h"

namespace {

constexpr int kValuesPerLine = 8;

// A float literal that reads back as exactly f.
std::string literal(float f) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
  std::string s = text;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s + "f";
}

bool write(const char* path, const platform::OutlineFace& face,
           const std::vector<platform::GlyphTriangles>& glyphs) {
  std::FILE* out = std::fopen(path, "w");
  if (!out) return false;
  const std::string file = face.file.substr(face.file.find_last_of('/') + 1);
  std::fprintf(out, "// Made by ormel-fontbake from %s: not to be edited.\n", file.c_str());
  std::fprintf(out, "#include \"platform/web/outline_font_table.h\"\n\nnamespace platform {\n\n");
  std::fprintf(out, "const char kBakedFaceFile[] = \"%s\";\nconst int kBakedFaceIndex = %d;\n\n", file.c_str(),
               face.index);
  std::fprintf(out, "const float kBakedCorners[] = {\n");
  int values = 0;
  for (const platform::GlyphTriangles& glyph : glyphs) {
    for (float v : glyph.xy) {
      std::fprintf(out, "%s%s,", values % kValuesPerLine == 0 ? "    " : " ", literal(v).c_str());
      if (++values % kValuesPerLine == 0) std::fputc('\n', out);
    }
  }
  if (values == 0) std::fprintf(out, "    0.0f,");
  std::fprintf(out, "\n};\n\nconst BakedGlyph kBakedGlyphs[kOutlineGlyphCount] = {\n");
  int first = 0;
  for (const platform::GlyphTriangles& glyph : glyphs) {
    const platform::GlyphMetrics& m = glyph.metrics;
    const int corners = static_cast<int>(glyph.xy.size() / 2);
    std::fprintf(out, "    {%d, %d, {%s, %s, %s, %s, %s, %s}},\n", first, corners, literal(m.blackBoxX).c_str(),
                 literal(m.blackBoxY).c_str(), literal(m.originX).c_str(), literal(m.originY).c_str(),
                 literal(m.cellIncX).c_str(), literal(m.cellIncY).c_str());
    first += corners;
  }
  std::fprintf(out, "};\n\n}  // namespace platform\n");
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  return toolMain("ormel-fontbake", [&] {
    if (argc != 3) {
      std::fprintf(stderr, "usage: ormel-fontbake FAMILY OUT.cpp\n");
      return 2;
    }
    const platform::OutlineFace face = platform::findOutlineFace(argv[1]);
    std::vector<platform::GlyphTriangles> glyphs;
    if (face.file.empty() || !platform::tessellateOutlineGlyphs(argv[1], &glyphs)) {
      std::fprintf(stderr, "ormel-fontbake: no outline face for '%s'\n", argv[1]);
      return 1;
    }
    if (!write(argv[2], face, glyphs)) {
      std::fprintf(stderr, "ormel-fontbake: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  });
}
