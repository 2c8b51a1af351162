// gl_layer_state.cpp: the context, enables, blending, culling and depth,
// lights, material, fog, texture environments, the attribute stack and the
// queries the show makes.
#include "platform/gl_layer/gl_layer.h"
#include "platform/gl_layer/gl_layer_state.h"

#include <string_view>

namespace gl_layer {

namespace {

constexpr GLenum kFront = 0x0404;
constexpr GLenum kFrontAndBack = 0x0408;
constexpr GLenum kAmbientAndDiffuse = 0x1602;
constexpr GLenum kCombineAlpha = 0x8572;
constexpr std::size_t kBatchReserve = 1 << 16;  // vertices

// Sets a piece of state that the pending batch was built under: the batch
// goes out first, and only when the value really changes.
template <typename T, typename U>
void change(T& field, const U& value) {
  if (field == value) return;
  touch();
  field = value;
}

Vec4 vec4(const float* p) { return {p[0], p[1], p[2], p[3]}; }

}  // namespace

Context& context() {
  static Context c;
  return c;
}

void touch() {
  drawPending();
  context().uniformsDirty = true;
}

void drawPending() {
  if (!context().batch.empty()) drawBatch();
}

void resetContext() {
  Context& c = context();
  c = Context{};
  // GL's own defaults that differ from the structs' zero-light ones.
  c.state.lights[0].diffuse = {1, 1, 1, 1};
  c.state.lights[0].specular = {1, 1, 1, 1};
  // Room for the largest batches the show sends, so frames do not allocate.
  c.batch.reserve(kBatchReserve);
  c.primitiveVertices.reserve(kBatchReserve / 2);
  glGetIntegerv(GL_VIEWPORT, c.state.viewport.data());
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
  return result;
}

}  // namespace gl_layer

// The browser page reads the counter after each frame (ormelTest.draws);
// the browser build exports this by name.
extern "C" unsigned ormel_gl_layer_frame_draws() { return gl_layer::counters().drawsLastFrame; }

namespace gl_layer {

void* procAddress(const char* name) {
  const std::string_view n = name;
  if (n == "glActiveTextureARB" || n == "glActiveTexture")
    return reinterpret_cast<void*>(&activeTexture);
  if (n == "glMultiTexCoord2fARB" || n == "glMultiTexCoord2f")
    return reinterpret_cast<void*>(&multiTexCoord2f);
  return nullptr;
}

namespace {

void setCapability(unsigned cap, bool on) {
  AttribState& s = context().state;
  switch (cap) {
    case GL_BLEND: change(s.blend, on); break;
    case GL_CULL_FACE: change(s.cullFace, on); break;
    case GL_DEPTH_TEST: change(s.depthTest, on); break;
    case ff::kLighting: change(s.lighting, on); break;
    case ff::kFog: change(s.fog.enabled, on); break;
    case ff::kTexture2D: change(s.units[s.activeUnit].enabled, on); break;
    default:
      if (cap >= ff::kLight0 && cap < ff::kLight0 + kLights) change(s.lights[cap - ff::kLight0].enabled, on);
      break;  // what the show never switches is not kept
  }
}

}  // namespace

void enable(unsigned cap) { setCapability(cap, true); }
void disable(unsigned cap) { setCapability(cap, false); }

void blendFunc(unsigned src, unsigned dst) {
  AttribState& s = context().state;
  change(s.blendSrc, src);
  change(s.blendDst, dst);
}

void cullFace(unsigned mode) { change(context().state.cullMode, mode); }
void depthMask(unsigned char flag) { change(context().state.depthMask, flag != 0); }
// Widening happens as each primitive ends, so the width needs no flush.
void lineWidth(float width) { context().state.lineWidth = width; }
void viewport(int x, int y, int width, int height) {
  change(context().state.viewport, std::array<GLint, 4>{x, y, width, height});
}
void clearColor(float r, float g, float b, float a) { context().state.clearColor = {r, g, b, a}; }
void hint(unsigned, unsigned) {}

void lightfv(unsigned light, unsigned pname, const float* params) {
  Context& c = context();
  if (light < ff::kLight0 || light >= ff::kLight0 + kLights) return;
  Light& l = c.state.lights[light - ff::kLight0];
  switch (pname) {
    case ff::kAmbient: change(l.ambient, vec4(params)); break;
    case ff::kDiffuse: change(l.diffuse, vec4(params)); break;
    case ff::kSpecular: change(l.specular, vec4(params)); break;
    // GL keeps the position in eye coordinates, through the modelview of
    // the moment.
    case ff::kPosition: change(l.position, transform(c.modelview.back(), vec4(params))); break;
    default: break;
  }
}

void materialfv(unsigned face, unsigned pname, const float* params) {
  if (face != kFront && face != kFrontAndBack) return;  // no two-sided lighting
  Material& m = context().state.material;
  switch (pname) {
    case ff::kAmbient: change(m.ambient, vec4(params)); break;
    case ff::kDiffuse: change(m.diffuse, vec4(params)); break;
    case kAmbientAndDiffuse:
      change(m.ambient, vec4(params));
      change(m.diffuse, vec4(params));
      break;
    case ff::kSpecular: change(m.specular, vec4(params)); break;
    case ff::kEmission: change(m.emission, vec4(params)); break;
    case ff::kShininess: change(m.shininess, params[0]); break;
    default: break;
  }
}

void materialf(unsigned face, unsigned pname, float param) {
  if ((face == kFront || face == kFrontAndBack) && pname == ff::kShininess)
    change(context().state.material.shininess, param);
}

void fogi(unsigned pname, int param) {
  if (pname == ff::kFogMode) change(context().state.fog.mode, static_cast<GLenum>(param));
}

void fogf(unsigned pname, float param) {
  Fog& f = context().state.fog;
  switch (pname) {
    case ff::kFogMode: change(f.mode, static_cast<GLenum>(param)); break;
    case ff::kFogDensity: change(f.density, param); break;
    case ff::kFogStart: change(f.start, param); break;
    case ff::kFogEnd: change(f.end, param); break;
    default: break;
  }
}

void fogfv(unsigned pname, const float* params) {
  if (pname == ff::kFogColor)
    change(context().state.fog.color, vec4(params));
  else
    fogf(pname, params[0]);
}

void texEnvi(unsigned target, unsigned pname, int param) {
  if (target != ff::kTextureEnv) return;
  AttribState& s = context().state;
  TextureUnit& u = s.units[s.activeUnit];
  const auto value = static_cast<GLenum>(param);
  switch (pname) {
    case ff::kTextureEnvMode: change(u.envMode, value); break;
    case ff::kCombineRgb: change(u.combineRgb, value); break;
    case ff::kSource0Rgb: change(u.source[0], value); break;
    case ff::kSource0Rgb + 1: change(u.source[1], value); break;
    case ff::kSource0Rgb + 2: change(u.source[2], value); break;
    case ff::kOperand0Rgb: change(u.operand[0], value); break;
    case ff::kOperand0Rgb + 1: change(u.operand[1], value); break;
    case ff::kOperand0Rgb + 2: change(u.operand[2], value); break;
    case kCombineAlpha: break;  // alpha always combines as texture x previous
    default: break;
  }
}

void texEnvfv(unsigned target, unsigned pname, const float* params) {
  if (target != ff::kTextureEnv) return;
  AttribState& s = context().state;
  if (pname == ff::kTextureEnvColor)
    change(s.units[s.activeUnit].envColor, vec4(params));
  else
    texEnvi(target, pname, static_cast<int>(params[0]));
}

void activeTexture(unsigned unit) {
  const unsigned index = unit - GL_TEXTURE0;
  if (index < kTextureUnits) context().state.activeUnit = static_cast<int>(index);
}

// The whole of the kept state is saved whatever the mask: the show pushes
// GL_ALL_ATTRIB_BITS only.
void pushAttrib(unsigned) {
  Context& c = context();
  if (c.attribStack.size() >= kAttribDepth) {
    c.lastError = ff::kStackOverflow;
    return;
  }
  c.attribStack.push_back(c.state);
}

void popAttrib() {
  Context& c = context();
  if (c.attribStack.empty()) {
    c.lastError = ff::kStackUnderflow;
    return;
  }
  if (!(c.attribStack.back() == c.state)) {
    touch();
    c.state = c.attribStack.back();
  }
  c.attribStack.pop_back();
}

void getFloatv(unsigned pname, float* params) {
  Context& c = context();
  const Mat4* m = nullptr;
  switch (pname) {
    case ff::kModelviewMatrix: m = &c.modelview.back(); break;
    case ff::kProjectionMatrix: m = &c.projection.back(); break;
    case ff::kTextureMatrix: m = &c.texture[c.state.activeUnit].back(); break;
    case ff::kCurrentColor:
      for (int i = 0; i < 4; ++i) params[i] = c.state.color[i];
      return;
    default: return;
  }
  for (int i = 0; i < 16; ++i) params[i] = m->m[i];
}

void getBooleanv(unsigned pname, unsigned char* params) {
  Context& c = context();
  switch (pname) {
    case ff::kDepthWritemask: *params = c.state.depthMask ? 1 : 0; break;
    case GL_BLEND: *params = c.state.blend ? 1 : 0; break;
    case GL_DEPTH_TEST: *params = c.state.depthTest ? 1 : 0; break;
    case GL_CULL_FACE: *params = c.state.cullFace ? 1 : 0; break;
    default: break;
  }
}

unsigned getError() {
  Context& c = context();
  drawPending();
  if (c.lastError != GL_NO_ERROR) {
    const GLenum e = c.lastError;
    c.lastError = GL_NO_ERROR;
    return e;
  }
  return glGetError();
}

}  // namespace gl_layer
