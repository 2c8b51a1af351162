// gl_layer_state.h: the layer's picture of the fixed-function state, shared
// by its source files (not by the code that draws).
//
// The state is kept here and handed to GLES only when something is drawn.
// Vertices go into the batch already in eye coordinates (position and
// normal through the modelview, texture coordinates through their unit's
// texture matrix), so the matrices a batch is built under do not matter to
// it: only DrawState does, and every setter that changes DrawState calls
// touch() first, which draws the pending batch. glPushAttrib saves the
// whole AttribState; sync() brings the GLES context in line with it just
// before a batch goes out.
#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace gl_layer {

// The fixed-function enumerants the layer understands that GLES 2 lacks.
namespace ff {
constexpr GLenum kPoints = 0x0000;
constexpr GLenum kLines = 0x0001;
constexpr GLenum kLineLoop = 0x0002;
constexpr GLenum kLineStrip = 0x0003;
constexpr GLenum kTriangles = 0x0004;
constexpr GLenum kTriangleStrip = 0x0005;
constexpr GLenum kTriangleFan = 0x0006;
constexpr GLenum kQuads = 0x0007;
constexpr GLenum kLighting = 0x0B50;
constexpr GLenum kLight0 = 0x4000;
constexpr GLenum kFog = 0x0B60;
constexpr GLenum kAlphaTest = 0x0BC0;
constexpr GLenum kTexture2D = 0x0DE1;
constexpr GLenum kModelview = 0x1700;
constexpr GLenum kProjection = 0x1701;
constexpr GLenum kTexture = 0x1702;
constexpr GLenum kModelviewMatrix = 0x0BA6;
constexpr GLenum kProjectionMatrix = 0x0BA7;
constexpr GLenum kTextureMatrix = 0x0BA8;
constexpr GLenum kCurrentColor = 0x0B00;
constexpr GLenum kDepthWritemask = 0x0B72;
constexpr GLenum kAmbient = 0x1200;
constexpr GLenum kDiffuse = 0x1201;
constexpr GLenum kSpecular = 0x1202;
constexpr GLenum kPosition = 0x1203;
constexpr GLenum kEmission = 0x1600;
constexpr GLenum kShininess = 0x1601;
constexpr GLenum kAmbientAndDiffuse = 0x1602;
constexpr GLenum kFogMode = 0x0B65;
constexpr GLenum kFogDensity = 0x0B62;
constexpr GLenum kFogStart = 0x0B63;
constexpr GLenum kFogEnd = 0x0B64;
constexpr GLenum kFogColor = 0x0B66;
constexpr GLenum kLinear = 0x2601;
constexpr GLenum kExp = 0x0800;
constexpr GLenum kExp2 = 0x0801;
constexpr GLenum kTextureEnv = 0x2300;
constexpr GLenum kTextureEnvMode = 0x2200;
constexpr GLenum kTextureEnvColor = 0x2201;
constexpr GLenum kModulate = 0x2100;
constexpr GLenum kDecal = 0x2101;
constexpr GLenum kReplace = 0x1E01;
constexpr GLenum kAdd = 0x0104;
constexpr GLenum kCombine = 0x8570;
constexpr GLenum kCombineRgb = 0x8571;
constexpr GLenum kCombineAlpha = 0x8572;
constexpr GLenum kRgbScale = 0x8573;
constexpr GLenum kSource0Rgb = 0x8580;
constexpr GLenum kSource0Alpha = 0x8588;
constexpr GLenum kOperand0Rgb = 0x8590;
constexpr GLenum kOperand0Alpha = 0x8598;
constexpr GLenum kAlphaScale = 0x0D1C;
constexpr GLenum kConstant = 0x8576;
constexpr GLenum kPrimaryColor = 0x8577;
constexpr GLenum kPrevious = 0x8578;
constexpr GLenum kDot3Rgb = 0x86AE;
constexpr GLenum kInterpolate = 0x8575;
constexpr GLenum kCompile = 0x1300;
constexpr GLenum kStackOverflow = 0x0503;
constexpr GLenum kStackUnderflow = 0x0504;
constexpr GLenum kLuminance = 0x1909;
}  // namespace ff

// The texture units the layer keeps, as many as WebGL's samplers commonly
// are (WebGL 1 guarantees 8). It offers fewer where GLES cannot sample or
// pass on that many (offeredUnits): on Mesa and SwiftShader, 13, as many as
// their 16 vertex attributes leave.
constexpr int kTextureUnits = 16;
constexpr int kLights = 8;  // GL's guaranteed number
// GL's guaranteed depths, which the show stays within; a push beyond is
// dropped as GL drops it (with a stack overflow error).
constexpr int kModelviewDepth = 32;
constexpr int kOtherMatrixDepth = 2;
constexpr int kAttribDepth = 16;

using Vec4 = std::array<float, 4>;

// Column-major, as GL keeps matrices.
struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool operator==(const Mat4&) const = default;
};
Mat4 multiply(const Mat4& a, const Mat4& b);  // a * b
Vec4 transform(const Mat4& a, const Vec4& v);
// The inverse (in double precision); identity for a singular matrix.
Mat4 inverse(const Mat4& a);

struct TextureUnit {
  bool enabled = false;
  GLuint bound = 0;
  GLenum envMode = ff::kModulate;
  Vec4 envColor{0, 0, 0, 0};
  GLenum combineRgb = ff::kModulate;
  std::array<GLenum, 3> source{GL_TEXTURE, ff::kPrevious, ff::kConstant};
  std::array<GLenum, 3> operand{GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA};
  bool operator==(const TextureUnit&) const = default;
};

struct Light {
  bool enabled = false;
  Vec4 ambient{0, 0, 0, 1};
  Vec4 diffuse{0, 0, 0, 1};
  Vec4 specular{0, 0, 0, 1};
  Vec4 position{0, 0, 1, 0};  // in eye coordinates, as given through the modelview
  bool operator==(const Light&) const = default;
};

struct Material {
  Vec4 ambient{0.2f, 0.2f, 0.2f, 1};
  Vec4 diffuse{0.8f, 0.8f, 0.8f, 1};
  Vec4 specular{0, 0, 0, 1};
  Vec4 emission{0, 0, 0, 1};
  float shininess = 0;
  bool operator==(const Material&) const = default;
};

struct Fog {
  bool enabled = false;
  GLenum mode = ff::kExp;
  float density = 1;
  float start = 0;
  float end = 1;
  Vec4 color{0, 0, 0, 0};
  bool operator==(const Fog&) const = default;
};

// What a batch is drawn under: a change of any of it ends the batch.
struct DrawState {
  bool blend = false;
  bool cullFace = false;
  bool depthTest = false;
  bool lighting = false;
  bool alphaTest = false;
  GLenum blendSrc = GL_ONE;
  GLenum blendDst = GL_ZERO;
  GLenum cullMode = GL_BACK;
  bool depthMask = true;
  GLenum alphaFunc = GL_ALWAYS;
  float alphaRef = 0;
  std::array<bool, 4> colorMask{true, true, true, true};
  bool scissorTest = false;
  std::array<GLint, 4> scissor{0, 0, 0, 0};
  std::array<GLint, 4> viewport{0, 0, 0, 0};
  std::array<TextureUnit, kTextureUnits> units;
  std::array<Light, kLights> lights;
  Material material;
  Fog fog;
  bool operator==(const DrawState&) const = default;
};

// Everything glPushAttrib can save that the layer keeps: the drawing state
// and what only later vertices and calls read.
struct AttribState {
  DrawState draw;
  Vec4 color{1, 1, 1, 1};
  std::array<float, 3> normal{0, 0, 1};
  std::array<std::array<float, 2>, kTextureUnits> texCoord{};  // per unit
  Vec4 clearColor{0, 0, 0, 0};
  float clearDepth = 1;
  float lineWidth = 1;
  GLenum matrixMode = ff::kModelview;
  int activeUnit = 0;
  bool operator==(const AttribState&) const = default;
};

// A vertex as the batch holds it: position and normal in eye coordinates
// (the normal through the inverse transpose of the modelview, not
// renormalised), each unit's coordinates through its texture matrix as
// (s, t, q), divided per fragment as GL divides them. The batch keeps only
// the leading floats of each vertex, up to the last unit its state
// enables (vertexFloats), so a batch that samples one unit uploads one.
struct Vertex {
  float position[4];
  float color[4];
  float normal[3];
  float texCoord[kTextureUnits][3];
};
constexpr int kVertexBaseFloats = 11;  // position, colour, normal
static_assert(sizeof(Vertex) == sizeof(float) * (kVertexBaseFloats + 3 * kTextureUnits));
constexpr int vertexFloats(int units) { return kVertexBaseFloats + 3 * units; }

// Per unit, each element value.
template <typename T>
constexpr std::array<T, kTextureUnits> perUnit(const T& value) {
  std::array<T, kTextureUnits> a{};
  a.fill(value);
  return a;
}

// How a batch goes out: triangles, one-pixel lines, or wide lines already
// widened into triangles (never culled, as lines are not).
enum class BatchKind { Triangles, Lines, WideLines };

// One recorded display-list command, and a list: a name genLists gave
// out holds one until deleteLists takes it back.
struct ListCommand {
  enum Op : std::uint8_t { Begin, End, Vertex, Normal, Color, TexCoord, MultiTexCoord } op;
  float v[4];  // MultiTexCoord: s, t, the unit's index
};
struct DisplayList {
  bool named = false;
  std::vector<ListCommand> commands;
};

// The uniforms of the fixed-function program, as last sent to one variant.
struct UniformValues {
  Mat4 projection;
  std::array<float, 3> sceneColor{};
  std::array<GLint, kLights> lightOn{};
  std::array<float, kLights * 4> lightPosition{};
  std::array<float, kLights * 3> lightAmbient{}, lightDiffuse{}, lightSpecular{};
  float shininess = 0;
  float alpha = 0;
  std::array<float, kTextureUnits * 4> envColor{};
  std::array<float, 3> fogColor{};
  std::array<float, 2> fog{};
  float alphaRef = 0;
};

// What a variant of the fixed-function program is compiled for: one unit's
// part (its mode and, for combine, the function and its arguments), and
// the whole (gl_layer_shader.cpp writes its source).
enum class UnitMode : std::uint8_t { Off, Modulate, Decal, Replace, Add, Combine, ReplaceKeepingAlpha };
enum class CombineFunction : std::uint8_t { Replace, Modulate, Add, Dot3, Interpolate };
enum class CombineSource : std::uint8_t { Texture, Constant, PrimaryColor, Previous };
// GL's order: colour, one minus colour, alpha, one minus alpha.
enum class CombineOperand : std::uint8_t { Color, OneMinusColor, Alpha, OneMinusAlpha };
struct UnitProgram {
  UnitMode mode = UnitMode::Off;
  CombineFunction function = CombineFunction::Replace;  // the rest only for Combine
  std::array<CombineSource, 3> source{};
  std::array<CombineOperand, 3> operand{};
  bool projective = false;  // q divides per fragment
  bool operator==(const UnitProgram&) const = default;
};
struct VariantOptions {
  bool lighting = false;
  int lights = 1;     // 1 + the last light enabled, at least 1
  int fog = 0;        // 0 off, 1 linear, 2 exp, 3 exp2
  int alphaTest = 0;  // 0 off (or GL_ALWAYS), else 1 + the function's offset from GL_NEVER
  std::array<UnitProgram, kTextureUnits> units{};
  bool operator==(const VariantOptions&) const = default;
};

// One compiled variant of the fixed-function program, where its uniforms
// are and what they hold.
constexpr int kMaxUniforms = 16;
struct ProgramVariant {
  VariantOptions options;
  int lights = 0;  // the lights its arrays hold: up to the last one enabled
  GLuint program = 0;
  std::array<GLint, kMaxUniforms> uniforms{};
  UniformValues sent;
  bool sentAny = false;
};

struct TextureInfo {
  bool hasImage = false;
  int width = 0, height = 0;    // of level 0
  bool filterComplete = false;  // a minifying filter that needs no mipmaps
  bool hasAlpha = true;         // RGBA; an RGB or luminance image samples alpha 1
};

struct Context {
  AttribState state;
  std::vector<std::pair<unsigned, AttribState>> attribStack;  // mask, saved state
  std::vector<Mat4> modelview{Mat4{}};
  std::vector<Mat4> projection{Mat4{}};
  std::array<std::vector<Mat4>, kTextureUnits> texture = perUnit(std::vector<Mat4>{Mat4{}});
  // What vertices are transformed with, derived from the stacks' tops.
  Mat4 normalMatrix;  // the inverse transpose of the modelview (upper 3 x 3)
  bool normalMatrixValid = true;
  std::array<bool, kTextureUnits> textureIdentity = perUnit(true);

  // The primitive between begin and end, and the batch it joins.
  bool inBegin = false;
  GLenum primitive = 0;
  std::vector<float> primitiveVertices;  // vertexFloats(primitiveUnits) a vertex
  int primitiveUnits = 0;                 // the units the state enabled at begin
  std::vector<float> batch;               // vertexFloats(batchUnits) a vertex
  int batchUnits = 0;        // the units whose coordinates the batch carries
  BatchKind batchKind = BatchKind::Triangles;
  // Whether some vertex of the batch has q other than 1 on a unit: only
  // then does its variant divide per fragment.
  std::array<bool, kTextureUnits> batchProjective{};

  // Display lists (by name - 1) and the one being compiled.
  std::vector<DisplayList> lists;  // index = name - 1
  GLuint compiling = 0;

  std::vector<TextureInfo> textures;  // by texture name
  int packAlignment = 4;
  int unpackAlignment = 4;
  std::vector<unsigned char> readScratch;
  std::vector<unsigned char> uploadScratch;  // float texels as bytes
  GLuint readFramebuffer = 0;  // to read a texture's image back
  bool readsDepth = false;     // GLES reads the depth buffer (NV_read_depth)
  int offeredUnits = 1;        // the texture units GL_MAX_TEXTURE_UNITS answers

  // GLES objects and what was last handed to GLES.
  std::vector<ProgramVariant> programs;
  std::size_t currentVariant = 0;
  GLuint buffer = 0;
  int bufferLayoutUnits = -1;  // the units the attribute pointers were last set for
  // The first clear after the frame was handed over waits for the next
  // drawing (see flush in gl_layer.h), under the state it was given.
  bool deferNextClear = false;
  GLbitfield pendingClear = 0;
  AttribState pendingClearState;
  bool synced = false;
  AttribState applied;
  int appliedUnpackAlignment = 4;
  GLenum lastError = GL_NO_ERROR;
  unsigned drawsThisFrame = 0;
  unsigned drawsLastFrame = 0;
};

// The layer's one context (the current one).
Context& context();

// Draws the pending batch, if any, before the state it was built under
// changes.
void touch();
// Draws the pending batch, if any (and with it a waiting clear).
void drawPending();
// Runs a clear that waits for the next drawing, if any.
void runPendingClear();
// Brings GLES in line with the state: fixed functions, bindings, program
// and uniforms.
void sync();
// Makes the texture bound on the active unit the one GLES edits.
void bindActiveForEdit();
TextureInfo& textureInfo(GLuint name);
// The texture matrix stack of the active unit, and the stack matrixMode
// addresses.
std::vector<Mat4>& currentStack();
// A matrix stack's top changed: what vertices are transformed with follows.
void matricesChanged();
// Draws the batch through the program (gl_layer_program.cpp).
void drawBatch();
// The sources of a variant of that program (gl_layer_shader.cpp).
std::string vertexShaderSource(const VariantOptions& options);
std::string fragmentShaderSource(const VariantOptions& options);
// The units whose coordinates a vertex drawn under the state carries: up
// to the last one enabled.
int unitsCarried(const DrawState& state);
// Reads width x height RGBA pixels of the bound framebuffer into the
// caller's array as format (RGB or RGBA) with the pack alignment
// (gl_layer_texture.cpp).
void readPacked(int x, int y, int width, int height, GLenum format, void* pixels);
// The flag of a capability the layer keeps, or nullptr (gl_layer_state.cpp).
bool* capability(unsigned cap);
// Records an immediate-mode call into the display list being compiled;
// true when it was recorded and must not run now (gl_layer_lists.cpp).
bool recordCommand(ListCommand::Op op, float a, float b, float c, float d);

// Says once per process, on standard error, that the layer does not do
// what a call asked (the call and its arguments by name), and counts it:
// the layer's tests require the count to stay 0 (gl_layer_report.cpp).
void unsupported(const char* call, std::initializer_list<unsigned> args = {});
unsigned unsupportedCount();

}  // namespace gl_layer
