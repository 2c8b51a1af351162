// gl_layer_report.cpp: what the layer does not do, said out loud.
//
// The layer covers what the show calls. Anything else that reaches it (an
// enumerant its switch does not know, a value it cannot draw as GL draws
// it) is reported once per process on standard error, by name, and
// counted, so a new call in the show fails the layer's tests instead of
// drawing something else in the browser.
#include "platform/gl_layer/gl_layer.h"
#include "platform/gl_layer/gl_layer_state.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace gl_layer {

namespace {

// The GL names of the enumerants the layer's entry points may be handed,
// by value.
constexpr std::pair<unsigned, const char*> kNames[] = {
    {0x0104, "GL_ADD"}, {0x0200, "GL_NEVER"}, {0x0201, "GL_LESS"}, {0x0202, "GL_EQUAL"},
    {0x0203, "GL_LEQUAL"}, {0x0204, "GL_GREATER"}, {0x0205, "GL_NOTEQUAL"}, {0x0206, "GL_GEQUAL"},
    {0x0207, "GL_ALWAYS"}, {0x0300, "GL_SRC_COLOR"}, {0x0301, "GL_ONE_MINUS_SRC_COLOR"},
    {0x0302, "GL_SRC_ALPHA"}, {0x0303, "GL_ONE_MINUS_SRC_ALPHA"}, {0x0400, "GL_FRONT_LEFT"},
    {0x0402, "GL_BACK_LEFT"}, {0x0404, "GL_FRONT"}, {0x0405, "GL_BACK"},
    {0x0408, "GL_FRONT_AND_BACK"}, {0x0800, "GL_EXP"}, {0x0801, "GL_EXP2"},
    {0x0B00, "GL_CURRENT_COLOR"}, {0x0B02, "GL_CURRENT_NORMAL"},
    {0x0B03, "GL_CURRENT_TEXTURE_COORDS"}, {0x0B10, "GL_POINT_SMOOTH"}, {0x0B20, "GL_LINE_SMOOTH"},
    {0x0B21, "GL_LINE_WIDTH"}, {0x0B24, "GL_LINE_STIPPLE"}, {0x0B41, "GL_POLYGON_SMOOTH"},
    {0x0B42, "GL_POLYGON_STIPPLE"}, {0x0B44, "GL_CULL_FACE"}, {0x0B50, "GL_LIGHTING"},
    {0x0B57, "GL_COLOR_MATERIAL"}, {0x0B60, "GL_FOG"}, {0x0B61, "GL_FOG_INDEX"},
    {0x0B62, "GL_FOG_DENSITY"}, {0x0B63, "GL_FOG_START"}, {0x0B64, "GL_FOG_END"},
    {0x0B65, "GL_FOG_MODE"}, {0x0B66, "GL_FOG_COLOR"}, {0x0B71, "GL_DEPTH_TEST"},
    {0x0B72, "GL_DEPTH_WRITEMASK"}, {0x0B90, "GL_STENCIL_TEST"}, {0x0BA0, "GL_MATRIX_MODE"},
    {0x0BA1, "GL_NORMALIZE"}, {0x0BA2, "GL_VIEWPORT"}, {0x0BA6, "GL_MODELVIEW_MATRIX"},
    {0x0BA7, "GL_PROJECTION_MATRIX"}, {0x0BA8, "GL_TEXTURE_MATRIX"}, {0x0BC0, "GL_ALPHA_TEST"},
    {0x0BD0, "GL_DITHER"}, {0x0BE2, "GL_BLEND"}, {0x0BF2, "GL_COLOR_LOGIC_OP"},
    {0x0C11, "GL_SCISSOR_TEST"}, {0x0C22, "GL_COLOR_CLEAR_VALUE"},
    {0x0C50, "GL_PERSPECTIVE_CORRECTION_HINT"}, {0x0C51, "GL_POINT_SMOOTH_HINT"},
    {0x0C52, "GL_LINE_SMOOTH_HINT"}, {0x0C53, "GL_POLYGON_SMOOTH_HINT"}, {0x0C54, "GL_FOG_HINT"},
    {0x0C60, "GL_TEXTURE_GEN_S"}, {0x0C61, "GL_TEXTURE_GEN_T"}, {0x0C62, "GL_TEXTURE_GEN_R"},
    {0x0C63, "GL_TEXTURE_GEN_Q"}, {0x0CF0, "GL_UNPACK_SWAP_BYTES"},
    {0x0CF1, "GL_UNPACK_LSB_FIRST"}, {0x0CF2, "GL_UNPACK_ROW_LENGTH"},
    {0x0CF3, "GL_UNPACK_SKIP_ROWS"}, {0x0CF4, "GL_UNPACK_SKIP_PIXELS"},
    {0x0CF5, "GL_UNPACK_ALIGNMENT"}, {0x0D00, "GL_PACK_SWAP_BYTES"}, {0x0D01, "GL_PACK_LSB_FIRST"},
    {0x0D02, "GL_PACK_ROW_LENGTH"}, {0x0D03, "GL_PACK_SKIP_ROWS"}, {0x0D04, "GL_PACK_SKIP_PIXELS"},
    {0x0D05, "GL_PACK_ALIGNMENT"}, {0x0D1C, "GL_ALPHA_SCALE"}, {0x0D80, "GL_AUTO_NORMAL"},
    {0x0DE0, "GL_TEXTURE_1D"}, {0x0DE1, "GL_TEXTURE_2D"}, {0x1004, "GL_TEXTURE_BORDER_COLOR"},
    {0x1200, "GL_AMBIENT"}, {0x1201, "GL_DIFFUSE"}, {0x1202, "GL_SPECULAR"},
    {0x1203, "GL_POSITION"}, {0x1204, "GL_SPOT_DIRECTION"}, {0x1205, "GL_SPOT_EXPONENT"},
    {0x1206, "GL_SPOT_CUTOFF"}, {0x1207, "GL_CONSTANT_ATTENUATION"},
    {0x1208, "GL_LINEAR_ATTENUATION"}, {0x1209, "GL_QUADRATIC_ATTENUATION"},
    {0x1300, "GL_COMPILE"}, {0x1301, "GL_COMPILE_AND_EXECUTE"}, {0x1400, "GL_BYTE"},
    {0x1401, "GL_UNSIGNED_BYTE"}, {0x1403, "GL_UNSIGNED_SHORT"}, {0x1405, "GL_UNSIGNED_INT"},
    {0x1406, "GL_FLOAT"}, {0x1600, "GL_EMISSION"}, {0x1601, "GL_SHININESS"},
    {0x1602, "GL_AMBIENT_AND_DIFFUSE"}, {0x1603, "GL_COLOR_INDEXES"}, {0x1700, "GL_MODELVIEW"},
    {0x1701, "GL_PROJECTION"}, {0x1702, "GL_TEXTURE"}, {0x1906, "GL_ALPHA"}, {0x1907, "GL_RGB"},
    {0x1908, "GL_RGBA"}, {0x1909, "GL_LUMINANCE"}, {0x190A, "GL_LUMINANCE_ALPHA"},
    {0x1E01, "GL_REPLACE"}, {0x2100, "GL_MODULATE"}, {0x2101, "GL_DECAL"},
    {0x2200, "GL_TEXTURE_ENV_MODE"}, {0x2201, "GL_TEXTURE_ENV_COLOR"}, {0x2300, "GL_TEXTURE_ENV"},
    {0x2600, "GL_NEAREST"}, {0x2601, "GL_LINEAR"}, {0x2700, "GL_NEAREST_MIPMAP_NEAREST"},
    {0x2701, "GL_LINEAR_MIPMAP_NEAREST"}, {0x2702, "GL_NEAREST_MIPMAP_LINEAR"},
    {0x2703, "GL_LINEAR_MIPMAP_LINEAR"}, {0x2800, "GL_TEXTURE_MAG_FILTER"},
    {0x2801, "GL_TEXTURE_MIN_FILTER"}, {0x2802, "GL_TEXTURE_WRAP_S"},
    {0x2803, "GL_TEXTURE_WRAP_T"}, {0x2900, "GL_CLAMP"}, {0x2901, "GL_REPEAT"},
    {0x2A02, "GL_POLYGON_OFFSET_LINE"}, {0x3000, "GL_CLIP_PLANE0"}, {0x3001, "GL_CLIP_PLANE1"},
    {0x4000, "GL_LIGHT0"}, {0x4001, "GL_LIGHT1"}, {0x4002, "GL_LIGHT2"}, {0x4003, "GL_LIGHT3"},
    {0x4004, "GL_LIGHT4"}, {0x4005, "GL_LIGHT5"}, {0x4006, "GL_LIGHT6"}, {0x4007, "GL_LIGHT7"},
    {0x8037, "GL_POLYGON_OFFSET_FILL"}, {0x803A, "GL_RESCALE_NORMAL"}, {0x803C, "GL_ALPHA8"},
    {0x8040, "GL_LUMINANCE8"}, {0x8049, "GL_INTENSITY"}, {0x8050, "GL_RGB5"}, {0x8051, "GL_RGB8"},
    {0x8056, "GL_RGBA4"}, {0x8058, "GL_RGBA8"}, {0x8066, "GL_TEXTURE_PRIORITY"},
    {0x806F, "GL_TEXTURE_3D"}, {0x809D, "GL_MULTISAMPLE"}, {0x809E, "GL_SAMPLE_ALPHA_TO_COVERAGE"},
    {0x80E0, "GL_BGR"}, {0x80E1, "GL_BGRA"}, {0x812D, "GL_CLAMP_TO_BORDER"},
    {0x812F, "GL_CLAMP_TO_EDGE"}, {0x8191, "GL_GENERATE_MIPMAP"},
    {0x8192, "GL_GENERATE_MIPMAP_HINT"}, {0x8370, "GL_MIRRORED_REPEAT"},
    {0x84E2, "GL_MAX_TEXTURE_UNITS"}, {0x84E7, "GL_SUBTRACT"}, {0x8500, "GL_TEXTURE_FILTER_CONTROL"},
    {0x8501, "GL_TEXTURE_LOD_BIAS"}, {0x8570, "GL_COMBINE"}, {0x8571, "GL_COMBINE_RGB"},
    {0x8572, "GL_COMBINE_ALPHA"}, {0x8573, "GL_RGB_SCALE"}, {0x8574, "GL_ADD_SIGNED"},
    {0x8575, "GL_INTERPOLATE"}, {0x8576, "GL_CONSTANT"}, {0x8577, "GL_PRIMARY_COLOR"},
    {0x8578, "GL_PREVIOUS"}, {0x8580, "GL_SOURCE0_RGB"}, {0x8581, "GL_SOURCE1_RGB"},
    {0x8582, "GL_SOURCE2_RGB"}, {0x8588, "GL_SOURCE0_ALPHA"}, {0x8589, "GL_SOURCE1_ALPHA"},
    {0x858A, "GL_SOURCE2_ALPHA"}, {0x8590, "GL_OPERAND0_RGB"}, {0x8591, "GL_OPERAND1_RGB"},
    {0x8592, "GL_OPERAND2_RGB"}, {0x8598, "GL_OPERAND0_ALPHA"}, {0x8599, "GL_OPERAND1_ALPHA"},
    {0x859A, "GL_OPERAND2_ALPHA"}, {0x86AE, "GL_DOT3_RGB"}, {0x86AF, "GL_DOT3_RGBA"},
};

// Small values are counts, sizes and begin modes, which share their
// values with too many names: those are printed as numbers.
constexpr unsigned kFirstNamed = 0x100;

// GL's texture units, GL_TEXTURE0 to GL_TEXTURE31, in a row.
constexpr unsigned kTexture0 = 0x84C0, kUnitNames = 32;

// Turns an argument into what the report prints: a texture unit, a name from the table, or a
// number when neither fits. Arguments arrive as bare unsigned values, so a size that happens to
// equal an enumerant is printed under that name: 0x0200 given as a width of 512 reads GL_NEVER.
std::string spell(unsigned value) {
  // The units are worked out instead of listed, as their values are consecutive: 0x84C2 less
  // 0x84C0 gives GL_TEXTURE2. The upper bound is exclusive, so 0x84E0 falls through to the table.
  if (value >= kTexture0 && value < kTexture0 + kUnitNames) return "GL_TEXTURE" + std::to_string(value - kTexture0);
  const auto* end = std::end(kNames);
  // A binary search, so kNames must stay sorted by value. An entry put in out of order can go
  // unfound, and its neighbours with it, and the report would show bare hexadecimal.
  const auto* at = std::lower_bound(std::begin(kNames), end, value,
                                    [](const auto& entry, unsigned v) { return entry.first < v; });
  // lower_bound stops at the first entry not below the value, which need not be the value itself:
  // 0x0105 stops at 0x0200 and is printed as a number. The end has to be ruled out before the
  // entry is read, for values above the last one.
  if (value >= kFirstNamed && at != end && at->first == value) return at->second;
  // Room enough for the longest result, "0x" with eight digits and the terminating zero, 11
  // characters in all.
  char text[16];
  // Small values print in decimal, so 4 gives "4". Larger ones print in hexadecimal padded to at
  // least four digits, the way GL's headers write them: 0x0105 gives "0x0105".
  std::snprintf(text, sizeof text, value >= kFirstNamed ? "0x%04X" : "%u", value);
  return text;
}

// What has been reported so far in this process. Both members grow together in unsupported(), by
// one for each new text.
struct Reports {
  // The full texts, arguments included, since they are what a later report is compared with.
  std::vector<std::string> said;
  unsigned count = 0;
};

// Built on the first call and kept until the process ends, so a report made while other static
// objects are still being set up finds it ready. unsupported() and unsupportedCount() share this
// one object.
Reports& reports() {
  static Reports r;
  return r;
}

}  // namespace

// Builds the text first, because the text is the identity of a report: the same call with other
// arguments counts as a new one. For example, "glIsEnabled" with 0x0B20 becomes
// "glIsEnabled(GL_LINE_SMOOTH)". It returns normally, so the caller has to leave its own function
// or supply an answer itself.
void unsupported(const char* call, std::initializer_list<unsigned> args) {
  std::string text = call;
  // Without arguments the call's name stands alone, with no empty brackets after it.
  if (args.size() != 0) {
    text += '(';
    for (const unsigned* a = args.begin(); a != args.end(); ++a) {
      // The comma goes before each argument but the first, so none is left trailing.
      if (a != args.begin()) text += ", ";
      text += spell(*a);
    }
    text += ')';
  }
  Reports& r = reports();
  // A repeat leaves here, before the printing and the counting. A call made every frame therefore
  // gives one line and one count, however long the show runs. The search is linear, which suits a
  // list that grows just with distinct reports.
  if (std::find(r.said.begin(), r.said.end(), text) != r.said.end()) return;
  std::fprintf(stderr, "GL layer: not supported: %s\n", text.c_str());
  // The text is moved into the list, so this has to come after it has been printed.
  r.said.push_back(std::move(text));
  ++r.count;
}

// The number of distinct reports since the process began. Nothing here sets it back, so a test
// that looks at one call should compare the count before and after it; a report already made
// earlier in the process does not raise it again.
unsigned unsupportedCount() { return reports().count; }

}  // namespace gl_layer
