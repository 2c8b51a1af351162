// gl_layer_state.cpp: the context, enables, blending, culling, depth, the
// alpha and scissor tests, lights, material, fog, texture environments and
// the attribute stack.
#include "platform/gl_layer/gl_layer.h"
#include "platform/gl_layer/gl_layer_state.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace gl_layer {

namespace {

constexpr GLenum kMultisample = 0x809D;
constexpr std::size_t kBatchReserve = 1 << 16;  // vertices of two units

// glPushAttrib's groups that hold state the layer keeps.
constexpr unsigned kCurrentBit = 0x00001;
constexpr unsigned kLineBit = 0x00004;
constexpr unsigned kPolygonBit = 0x00008;
constexpr unsigned kLightingBit = 0x00040;
constexpr unsigned kFogBit = 0x00080;
constexpr unsigned kDepthBufferBit = 0x00100;
constexpr unsigned kViewportBit = 0x00800;
constexpr unsigned kTransformBit = 0x01000;
constexpr unsigned kEnableBit = 0x02000;
constexpr unsigned kColorBufferBit = 0x04000;
constexpr unsigned kTextureBit = 0x40000;
constexpr unsigned kScissorBit = 0x80000;

// Sets a piece of state that the pending batch was built under: the batch
// goes out first, and only when the value really changes.
template <typename T, typename U>
void change(T& field, const U& value) {
  if (field == value) return;
  if (context().compiling != 0) unsupported("a state change while a display list compiles");
  touch();
  field = value;
}

// Reads four floats, so callers must pass at least that many.
Vec4 vec4(const float* p) { return {p[0], p[1], p[2], p[3]}; }

// A unit needs a sampler, a varying for its coordinates (beside the colour
// and the fog distance) and a vertex attribute (beside the position, the
// colour and the normal); GLES 2 guarantees 8 of each, WebGL 1 too.
int offeredUnits() {
  constexpr int kOtherVaryings = 2, kOtherAttributes = 3;
  GLint samplers = 0, varyings = 0, attributes = 0;
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &samplers);
  glGetIntegerv(GL_MAX_VARYING_VECTORS, &varyings);
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
  return std::max(1, std::min({kTextureUnits, samplers, varyings - kOtherVaryings, attributes - kOtherAttributes}));
}

}  // namespace

// The one context that the whole layer shares, built at the first call.
Context& context() {
  static Context c;
  return c;
}

void touch() { drawPending(); }

void drawPending() {
  if (!context().batch.empty()) drawBatch();
}

void resetContext() {
  Context& c = context();
  c = Context{};
  // GL's own defaults that differ from the structs' zero-light ones.
  c.state.draw.lights[0].diffuse = {1, 1, 1, 1};
  c.state.draw.lights[0].specular = {1, 1, 1, 1};
  // Room for the largest batches the show sends, so frames do not allocate.
  c.batch.reserve(kBatchReserve * vertexFloats(2));
  c.primitiveVertices.reserve(kBatchReserve / 2 * vertexFloats(2));
  glGetIntegerv(GL_VIEWPORT, c.state.draw.viewport.data());
  c.state.draw.scissor = c.state.draw.viewport;  // GL's first box is the window's
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  c.readsDepth = extensions != nullptr && std::strstr(extensions, "GL_NV_read_depth") != nullptr;
  c.offeredUnits = offeredUnits();
}

void flush() {
  Context& c = context();
  drawPending();
  runPendingClear();
  c.deferNextClear = true;
  c.drawsLastFrame = c.drawsThisFrame;
  c.drawsThisFrame = 0;
}

Counters counters() {
  Counters result;
  result.drawsLastFrame = context().drawsLastFrame;
  result.unsupported = unsupportedCount();
  return result;
}

}  // namespace gl_layer

// The browser page reads the counter after each frame (ormelTest.draws);
// the browser build exports this by name.
extern "C" unsigned ormel_gl_layer_frame_draws() { return gl_layer::counters().drawsLastFrame; }

namespace gl_layer {

// Hands out the layer's own functions so that these calls also reach the kept state. Other names
// give null, which the caller has to check for.
void* procAddress(const char* name) {
  const std::string_view n = name;
  if (n == "glActiveTextureARB" || n == "glActiveTexture")
    return reinterpret_cast<void*>(&activeTexture);
  if (n == "glMultiTexCoord2fARB" || n == "glMultiTexCoord2f")
    return reinterpret_cast<void*>(&multiTexCoord2f);
  return nullptr;
}

bool* capability(unsigned cap) {
  DrawState& d = context().state.draw;
  switch (cap) {
    case GL_BLEND: return &d.blend;
    case GL_CULL_FACE: return &d.cullFace;
    case GL_DEPTH_TEST: return &d.depthTest;
    case ff::kLighting: return &d.lighting;
    case ff::kAlphaTest: return &d.alphaTest;
    case ff::kFog: return &d.fog.enabled;
    case GL_SCISSOR_TEST: return &d.scissorTest;
    case ff::kTexture2D: return &d.units[context().state.activeUnit].enabled;
    default:
      if (cap >= ff::kLight0 && cap < ff::kLight0 + kLights) return &d.lights[cap - ff::kLight0].enabled;
      return nullptr;
  }
}

// The capabilities the layer does not keep are off in GL until enabled, but
// for dithering and multisampling: only a change from GL's start is a
// difference.
void enable(unsigned cap) {
  if (bool* flag = capability(cap))
    change(*flag, true);
  else if (cap != GL_DITHER && cap != kMultisample)
    unsupported("glEnable", {cap});
}

void disable(unsigned cap) {
  if (bool* flag = capability(cap))
    change(*flag, false);
  else if (cap == GL_DITHER || cap == kMultisample)
    unsupported("glDisable", {cap});
}

void blendFunc(unsigned src, unsigned dst) {
  DrawState& d = context().state.draw;
  change(d.blendSrc, src);
  change(d.blendDst, dst);
}

void alphaFunc(unsigned func, float ref) {
  if (func < GL_NEVER || func > GL_ALWAYS) {
    unsupported("glAlphaFunc", {func});
    return;
  }
  DrawState& d = context().state.draw;
  change(d.alphaFunc, func);
  change(d.alphaRef, std::clamp(ref, 0.0f, 1.0f));
}

void cullFace(unsigned mode) { change(context().state.draw.cullMode, mode); }
void colorMask(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  change(context().state.draw.colorMask, std::array<bool, 4>{r != 0, g != 0, b != 0, a != 0});
}
void scissor(int x, int y, int width, int height) {
  change(context().state.draw.scissor, std::array<GLint, 4>{x, y, width, height});
}
void depthMask(unsigned char flag) { change(context().state.draw.depthMask, flag != 0); }
// Widening happens as each primitive ends, so the width needs no flush.
void lineWidth(float width) { context().state.lineWidth = width; }
void viewport(int x, int y, int width, int height) {
  change(context().state.draw.viewport, std::array<GLint, 4>{x, y, width, height});
}
void clearColor(float r, float g, float b, float a) { context().state.clearColor = {r, g, b, a}; }
void clearDepth(double depth) { context().state.clearDepth = static_cast<float>(std::clamp(depth, 0.0, 1.0)); }

// Hints allow any quality: ignoring them is what GL permits.
void hint(unsigned target, unsigned mode) {
  constexpr GLenum kPerspectiveCorrection = 0x0C50, kFogHint = 0x0C54;
  const bool known = (target >= kPerspectiveCorrection && target <= kFogHint) || target == GL_GENERATE_MIPMAP_HINT;
  if (!known || mode < GL_DONT_CARE || mode > GL_NICEST) unsupported("glHint", {target, mode});
}

void lightfv(unsigned light, unsigned pname, const float* params) {
  Context& c = context();
  if (light < ff::kLight0 || light >= ff::kLight0 + kLights) {
    unsupported("glLightfv", {light, pname});
    return;
  }
  Light& l = c.state.draw.lights[light - ff::kLight0];
  switch (pname) {
    case ff::kAmbient: change(l.ambient, vec4(params)); break;
    case ff::kDiffuse: change(l.diffuse, vec4(params)); break;
    case ff::kSpecular: change(l.specular, vec4(params)); break;
    // GL keeps the position in eye coordinates, through the modelview of
    // the moment.
    case ff::kPosition: change(l.position, transform(c.modelview.back(), vec4(params))); break;
    default: unsupported("glLightfv", {light, pname}); break;
  }
}

// Without two-sided lighting GL never reads the back material.
void materialfv(unsigned face, unsigned pname, const float* params) {
  if (face == GL_BACK) return;
  if (face != GL_FRONT && face != GL_FRONT_AND_BACK) {
    unsupported("glMaterialfv", {face, pname});
    return;
  }
  Material& m = context().state.draw.material;
  switch (pname) {
    case ff::kAmbient: change(m.ambient, vec4(params)); break;
    case ff::kDiffuse: change(m.diffuse, vec4(params)); break;
    case ff::kAmbientAndDiffuse:
      change(m.ambient, vec4(params));
      change(m.diffuse, vec4(params));
      break;
    case ff::kSpecular: change(m.specular, vec4(params)); break;
    case ff::kEmission: change(m.emission, vec4(params)); break;
    case ff::kShininess: change(m.shininess, params[0]); break;
    default: unsupported("glMaterialfv", {face, pname}); break;
  }
}

void materialf(unsigned face, unsigned pname, float param) {
  if (pname != ff::kShininess) {
    unsupported("glMaterialf", {face, pname});
    return;
  }
  materialfv(face, pname, &param);
}

void fogf(unsigned pname, float param) {
  Fog& f = context().state.draw.fog;
  switch (pname) {
    case ff::kFogMode: {
      const auto mode = static_cast<GLenum>(param);
      if (mode == ff::kLinear || mode == ff::kExp || mode == ff::kExp2)
        change(f.mode, mode);
      else
        unsupported("glFog", {pname, mode});
      break;
    }
    case ff::kFogDensity: change(f.density, param); break;
    case ff::kFogStart: change(f.start, param); break;
    case ff::kFogEnd: change(f.end, param); break;
    default: unsupported("glFog", {pname}); break;
  }
}

void fogi(unsigned pname, int param) { fogf(pname, static_cast<float>(param)); }

void fogfv(unsigned pname, const float* params) {
  if (pname == ff::kFogColor)
    change(context().state.draw.fog.color, vec4(params));
  else
    fogf(pname, params[0]);
}

namespace {

bool isCombineFunction(GLenum f) {
  return f == ff::kReplace || f == ff::kModulate || f == ff::kAdd || f == ff::kDot3Rgb || f == ff::kInterpolate;
}
bool isSource(GLenum s) {
  return s == GL_TEXTURE || s == ff::kConstant || s == ff::kPrimaryColor || s == ff::kPrevious;
}
bool isColourOperand(GLenum o) { return o >= GL_SRC_COLOR && o <= GL_ONE_MINUS_SRC_ALPHA; }

// The alpha of a combine is always texture x previous, GL's default: other
// settings are differences unless they keep that.
bool keepsDefaultAlpha(GLenum pname, GLenum value) {
  switch (pname) {
    case ff::kCombineAlpha: return value == ff::kModulate;
    case ff::kSource0Alpha: return value == GL_TEXTURE;
    case ff::kSource0Alpha + 1: return value == ff::kPrevious;
    case ff::kSource0Alpha + 2: return true;  // read only by interpolate
    case ff::kOperand0Alpha:
    case ff::kOperand0Alpha + 1: return value == GL_SRC_ALPHA;
    case ff::kOperand0Alpha + 2: return true;
    case ff::kRgbScale:
    case ff::kAlphaScale: return value == 1;
    default: return false;
  }
}

}  // namespace

void texEnvi(unsigned target, unsigned pname, int param) {
  AttribState& s = context().state;
  TextureUnit& u = s.draw.units[s.activeUnit];
  const auto value = static_cast<GLenum>(param);
  bool handled = target == ff::kTextureEnv;
  if (handled) {
    switch (pname) {
      case ff::kTextureEnvMode:
        handled = value == ff::kModulate || value == ff::kDecal || value == ff::kReplace || value == ff::kAdd ||
                  value == ff::kCombine;
        if (handled) change(u.envMode, value);
        break;
      case ff::kCombineRgb:
        handled = isCombineFunction(value);
        if (handled) change(u.combineRgb, value);
        break;
      case ff::kSource0Rgb:
      case ff::kSource0Rgb + 1:
      case ff::kSource0Rgb + 2:
        handled = isSource(value);
        if (handled) change(u.source[pname - ff::kSource0Rgb], value);
        break;
      case ff::kOperand0Rgb:
      case ff::kOperand0Rgb + 1:
      case ff::kOperand0Rgb + 2:
        handled = isColourOperand(value);
        if (handled) change(u.operand[pname - ff::kOperand0Rgb], value);
        break;
      default: handled = keepsDefaultAlpha(pname, value); break;
    }
  }
  if (!handled) unsupported("glTexEnv", {target, pname, value});
}

void texEnvfv(unsigned target, unsigned pname, const float* params) {
  AttribState& s = context().state;
  if (target == ff::kTextureEnv && pname == ff::kTextureEnvColor)
    change(s.draw.units[s.activeUnit].envColor, vec4(params));
  else
    texEnvi(target, pname, static_cast<int>(params[0]));
}

int unitsCarried(const DrawState& state) {
  int units = 0;
  for (int u = 0; u < kTextureUnits; ++u)
    if (state.units[u].enabled) units = u + 1;
  return units;
}

void activeTexture(unsigned unit) {
  const unsigned index = unit - GL_TEXTURE0;
  if (index < static_cast<unsigned>(context().offeredUnits))
    context().state.activeUnit = static_cast<int>(index);
  else
    unsupported("glActiveTexture", {unit});
}

namespace {

// What glPopAttrib puts back: the groups of the mask, as GL groups them
// (an enable belongs to its own group and to the enable group).
void restoreGroups(AttribState& to, const AttribState& from, unsigned mask) {
  DrawState& d = to.draw;
  const DrawState& f = from.draw;
  if (mask & kCurrentBit) {
    to.color = from.color;
    to.normal = from.normal;
    to.texCoord = from.texCoord;
  }
  if (mask & kLineBit) to.lineWidth = from.lineWidth;
  if (mask & kPolygonBit) {
    d.cullFace = f.cullFace;
    d.cullMode = f.cullMode;
  }
  if (mask & kLightingBit) {
    d.lighting = f.lighting;
    d.lights = f.lights;
    d.material = f.material;
  }
  if (mask & kFogBit) d.fog = f.fog;
  if (mask & kDepthBufferBit) {
    d.depthTest = f.depthTest;
    d.depthMask = f.depthMask;
    to.clearDepth = from.clearDepth;
  }
  if (mask & kViewportBit) d.viewport = f.viewport;
  if (mask & kTransformBit) to.matrixMode = from.matrixMode;
  if (mask & kEnableBit) {
    d.blend = f.blend;
    d.cullFace = f.cullFace;
    d.depthTest = f.depthTest;
    d.lighting = f.lighting;
    d.alphaTest = f.alphaTest;
    d.scissorTest = f.scissorTest;
    d.fog.enabled = f.fog.enabled;
    for (int i = 0; i < kLights; ++i) d.lights[i].enabled = f.lights[i].enabled;
    for (int u = 0; u < kTextureUnits; ++u) d.units[u].enabled = f.units[u].enabled;
  }
  if (mask & kColorBufferBit) {
    d.blend = f.blend;
    d.blendSrc = f.blendSrc;
    d.blendDst = f.blendDst;
    d.alphaTest = f.alphaTest;
    d.alphaFunc = f.alphaFunc;
    d.alphaRef = f.alphaRef;
    d.colorMask = f.colorMask;
    to.clearColor = from.clearColor;
  }
  if (mask & kScissorBit) {
    d.scissorTest = f.scissorTest;
    d.scissor = f.scissor;
  }
  if (mask & kTextureBit) {
    d.units = f.units;
    to.activeUnit = from.activeUnit;
  }
}

}  // namespace

// The groups the layer keeps none of (points, stipples, pixel transfer,
// stencil, scissor, ...) have nothing to save.
void pushAttrib(unsigned mask) {
  Context& c = context();
  if (c.attribStack.size() >= kAttribDepth) {
    c.lastError = ff::kStackOverflow;
    return;
  }
  c.attribStack.emplace_back(mask, c.state);
}

void popAttrib() {
  Context& c = context();
  if (c.attribStack.empty()) {
    c.lastError = ff::kStackUnderflow;
    return;
  }
  const auto& [mask, saved] = c.attribStack.back();
  AttribState restored = c.state;
  restoreGroups(restored, saved, mask);
  if (!(restored.draw == c.state.draw)) touch();
  c.state = restored;
  c.attribStack.pop_back();
}

}  // namespace gl_layer
