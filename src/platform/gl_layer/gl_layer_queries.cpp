// gl_layer_queries.cpp: what GL answers about its state, from the state
// the layer keeps (the tests ask through these; GLES itself knows none of
// the fixed-function state), and a texture's image read back.
#include "platform/gl_layer/gl_layer.h"
#include "platform/gl_layer/gl_layer_state.h"

#include <algorithm>

namespace gl_layer {

namespace {

// GL's own values for the names that the switches below match.
constexpr GLenum kMatrixMode = 0x0BA0;
constexpr GLenum kModelviewStackDepth = 0x0BA3;
constexpr GLenum kProjectionStackDepth = 0x0BA4;
constexpr GLenum kTextureStackDepth = 0x0BA5;
constexpr GLenum kAttribStackDepth = 0x0BB0;
// The single blend factor names of GL; GLES has separate ones for colour and alpha, while the
// layer keeps one pair for both.
constexpr GLenum kBlendDst = 0x0BE0, kBlendSrc = 0x0BE1;
constexpr GLenum kCurrentNormal = 0x0B02;
constexpr GLenum kCurrentTextureCoords = 0x0B03;
constexpr GLenum kDepthClearValue = 0x0B73;
constexpr GLenum kLineWidth = 0x0B21;
constexpr GLenum kColorClearValue = 0x0C22;
constexpr GLenum kTextureWidth = 0x1000, kTextureHeight = 0x1001;
constexpr GLenum kMaxTextureUnits = 0x84E2;  // the fixed-function units

// What GLES knows as well as GL: the surface's bits and the limits.
bool glesAnswers(GLenum pname) {
  // A list of what may pass through. Names outside it are reported by the caller instead of being
  // tried on GLES, where they could raise an error or mean something else.
  switch (pname) {
    case GL_RED_BITS:
    case GL_GREEN_BITS:
    case GL_BLUE_BITS:
    case GL_ALPHA_BITS:
    case GL_DEPTH_BITS:
    case GL_STENCIL_BITS:
    case GL_MAX_TEXTURE_SIZE:
    case GL_MAX_VIEWPORT_DIMS: return true;
    default: return false;
  }
}

// Copies the whole array, so the caller's buffer must have room for all N values: 16 for a matrix,
// for instance.
template <typename T, std::size_t N>
void put(const std::array<T, N>& values, float* to) {
  std::copy(values.begin(), values.end(), to);
}

}  // namespace

// capability() gives a pointer to the layer's own flag, or null for one it does not keep; that
// case is reported and answered as disabled.
unsigned char isEnabled(unsigned cap) {
  if (const bool* flag = capability(cap)) return *flag ? 1 : 0;
  unsupported("glIsEnabled", {cap});
  return 0;
}

// Answers from the layer's state without drawing what is queued, since these values do not depend
// on it. After a report *params is left as the caller had it.
void getIntegerv(unsigned pname, int* params) {
  const Context& c = context();
  const AttribState& s = c.state;
  const auto depth = [](std::size_t size) { return static_cast<int>(size); };
  switch (pname) {
    case kMatrixMode: *params = static_cast<int>(s.matrixMode); break;
    // The current matrix is the top of its stack and counts, so a stack with nothing pushed has
    // depth 1, as in GL.
    case kModelviewStackDepth: *params = depth(c.modelview.size()); break;
    case kProjectionStackDepth: *params = depth(c.projection.size()); break;
    // Each texture unit has its own matrix stack, and the active unit picks which one is measured.
    case kTextureStackDepth: *params = depth(c.texture[s.activeUnit].size()); break;
    // Holds just the saved sets, as the current one lives in c.state, so the depth is 0 with
    // nothing pushed.
    case kAttribStackDepth: *params = depth(c.attribStack.size()); break;
    case GL_TEXTURE_BINDING_2D: *params = static_cast<int>(s.draw.units[s.activeUnit].bound); break;
    // The state keeps an index while GL answers with the enumerant: unit 1 becomes 0x84C1.
    case GL_ACTIVE_TEXTURE: *params = GL_TEXTURE0 + s.activeUnit; break;
    // The number of units the layer offers, which is also how many sync() binds.
    case kMaxTextureUnits: *params = c.offeredUnits; break;
    case GL_CULL_FACE_MODE: *params = static_cast<int>(s.draw.cullMode); break;
    case kBlendSrc: *params = static_cast<int>(s.draw.blendSrc); break;
    case kBlendDst: *params = static_cast<int>(s.draw.blendDst); break;
    // Viewport and scissor box write four integers, where the cases above write one.
    case GL_VIEWPORT: std::copy(s.draw.viewport.begin(), s.draw.viewport.end(), params); break;
    case GL_SCISSOR_BOX: std::copy(s.draw.scissor.begin(), s.draw.scissor.end(), params); break;
    default:
      if (glesAnswers(pname))
        glGetIntegerv(pname, params);
      else
        unsupported("glGetIntegerv", {pname});
      break;
  }
}

// Matrices are read from the top of their stacks and copied as stored, in the same element order
// that sendUniforms passes to GLES untransposed.
void getFloatv(unsigned pname, float* params) {
  const Context& c = context();
  const AttribState& s = c.state;
  switch (pname) {
    case ff::kModelviewMatrix: put(c.modelview.back().m, params); break;
    case ff::kProjectionMatrix: put(c.projection.back().m, params); break;
    case ff::kTextureMatrix: put(c.texture[s.activeUnit].back().m, params); break;
    case ff::kCurrentColor: put(s.color, params); break;
    case kCurrentNormal: put(s.normal, params); break;
    // GL returns four coordinates. The first two come from the state and the others are filled
    // with GL's defaults, so (0.25, 0.5) reads back as (0.25, 0.5, 0, 1).
    case kCurrentTextureCoords: put(Vec4{s.texCoord[s.activeUnit][0], s.texCoord[s.activeUnit][1], 0, 1}, params); break;
    case kColorClearValue: put(s.clearColor, params); break;
    case kDepthClearValue: *params = s.clearDepth; break;
    case kLineWidth: *params = s.lineWidth; break;
    default: unsupported("glGetFloatv", {pname}); break;
  }
}

// The depth mask is looked up by itself; other names go through capability(), so they give the
// same answer as isEnabled.
void getBooleanv(unsigned pname, unsigned char* params) {
  if (pname == ff::kDepthWritemask)
    *params = context().state.draw.depthMask ? 1 : 0;
  else if (const bool* flag = capability(pname))
    *params = *flag ? 1 : 0;
  else
    unsupported("glGetBooleanv", {pname});
}

// Gives back one error per call, as GL does: the layer's own first, which is cleared by the
// reading, and then whatever GLES has recorded. With one of each, it takes two calls to see both
// and a third to get GL_NO_ERROR.
unsigned getError() {
  Context& c = context();
  // Queued vertices have not reached GLES yet, so they are drawn first and their errors show up in
  // this answer.
  drawPending();
  if (c.lastError != GL_NO_ERROR) {
    const GLenum e = c.lastError;
    c.lastError = GL_NO_ERROR;
    return e;
  }
  return glGetError();
}

// Passed straight on, so the version and extensions are those of GLES, not of the GL whose calls
// the layer takes.
const unsigned char* getString(unsigned name) { return glGetString(name); }

// Reads the active unit. The three source names are consecutive, and so are the operand names, so
// the distance from the first is the argument's index: GL_SOURCE1_RGB, 0x8581, less 0x8580 is 1.
void getTexEnviv(unsigned target, unsigned pname, int* params) {
  const AttribState& s = context().state;
  const TextureUnit& u = s.draw.units[s.activeUnit];
  const bool env = target == ff::kTextureEnv;
  if (env && pname == ff::kTextureEnvMode)
    *params = static_cast<int>(u.envMode);
  else if (env && pname == ff::kCombineRgb)
    *params = static_cast<int>(u.combineRgb);
  else if (env && pname >= ff::kSource0Rgb && pname < ff::kSource0Rgb + 3)
    *params = static_cast<int>(u.source[pname - ff::kSource0Rgb]);
  else if (env && pname >= ff::kOperand0Rgb && pname < ff::kOperand0Rgb + 3)
    *params = static_cast<int>(u.operand[pname - ff::kOperand0Rgb]);
  else
    unsupported("glGetTexEnviv", {target, pname});
}

// The colour is the one answer of four floats. The rest are single enumerants, fetched through
// getTexEnviv and converted.
void getTexEnvfv(unsigned target, unsigned pname, float* params) {
  const AttribState& s = context().state;
  if (target == ff::kTextureEnv && pname == ff::kTextureEnvColor) {
    put(s.draw.units[s.activeUnit].envColor, params);
    return;
  }
  // An unsupported name leaves this at 0, so the caller gets 0 and the report carries the name
  // glGetTexEnviv.
  int value = 0;
  getTexEnviv(target, pname, &value);
  *params = static_cast<float>(value);
}

// The range is checked before the subtraction, as the result indexes the lights directly.
void getLightfv(unsigned light, unsigned pname, float* params) {
  if (light < ff::kLight0 || light >= ff::kLight0 + kLights) {
    unsupported("glGetLightfv", {light, pname});
    return;
  }
  const Light& l = context().state.draw.lights[light - ff::kLight0];
  switch (pname) {
    case ff::kAmbient: put(l.ambient, params); break;
    case ff::kDiffuse: put(l.diffuse, params); break;
    case ff::kSpecular: put(l.specular, params); break;
    // The position as the state keeps it, the same four numbers that uniformValues hands to the
    // shader.
    case ff::kPosition: put(l.position, params); break;
    default: unsupported("glGetLightfv", {light, pname}); break;
  }
}

// The layer keeps a single material and answers for it under GL_FRONT; any other face is reported.
void getMaterialfv(unsigned face, unsigned pname, float* params) {
  const Material& m = context().state.draw.material;
  if (face != GL_FRONT) {
    unsupported("glGetMaterialfv", {face, pname});
    return;
  }
  switch (pname) {
    case ff::kAmbient: put(m.ambient, params); break;
    case ff::kDiffuse: put(m.diffuse, params); break;
    case ff::kSpecular: put(m.specular, params); break;
    case ff::kEmission: put(m.emission, params); break;
    // One float, where the colours above write a whole array.
    case ff::kShininess: *params = m.shininess; break;
    default: unsupported("glGetMaterialfv", {face, pname}); break;
  }
}

// Texture names are GLES's own (sync() binds them unchanged), so GLES can answer for them.
unsigned char isTexture(unsigned name) { return glIsTexture(name); }

// Filters and wrapping are GLES's own state of the texture.
void getTexParameteriv(unsigned target, unsigned pname, int* params) {
  const bool known = pname == GL_TEXTURE_MIN_FILTER || pname == GL_TEXTURE_MAG_FILTER ||
                     pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T;
  if (target != ff::kTexture2D || !known) {
    unsupported("glGetTexParameteriv", {target, pname});
    return;
  }
  // The query reads the texture bound in GLES, which can lag behind the state until the next
  // sync(), so the active unit's texture has to be bound first.
  bindActiveForEdit();
  glGetTexParameteriv(GL_TEXTURE_2D, pname, params);
}

// Answered from the size noted in TextureInfo, without a GLES call. That record is of the base
// image, hence level 0 alone.
void getTexLevelParameteriv(unsigned target, int level, unsigned pname, int* params) {
  const AttribState& s = context().state;
  const TextureInfo& info = textureInfo(s.draw.units[s.activeUnit].bound);
  if (target != ff::kTexture2D || level != 0 || (pname != kTextureWidth && pname != kTextureHeight)) {
    unsupported("glGetTexLevelParameteriv", {target, static_cast<unsigned>(level), pname});
    return;
  }
  *params = pname == kTextureWidth ? info.width : info.height;
}

// GLES reads images only from framebuffers: the texture becomes the colour
// of one of the layer's own for the read.
void getTexImage(unsigned target, int level, unsigned format, unsigned type, void* pixels) {
  Context& c = context();
  const AttribState& s = c.state;
  const GLuint name = s.draw.units[s.activeUnit].bound;
  const TextureInfo& info = textureInfo(name);
  if (target != ff::kTexture2D || level != 0 || type != GL_UNSIGNED_BYTE || (format != GL_RGB && format != GL_RGBA)) {
    unsupported("glGetTexImage", {target, static_cast<unsigned>(level), format, type});
    return;
  }
  // A texture without an image leaves `pixels` as it was and makes no report.
  if (!info.hasImage) return;
  // What is queued was meant for the framebuffer bound now, so it must be drawn before another is
  // bound. The clear needs its own call because drawBatch returns before reaching it when the
  // batch is empty.
  drawPending();
  runPendingClear();
  // Made at the first read and kept for later ones.
  if (c.readFramebuffer == 0) glGenFramebuffers(1, &c.readFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, c.readFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
  // Whether a format can be a framebuffer's colour is up to GLES, so this is asked each time; on
  // refusal `pixels` stays unwritten.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    readPacked(0, 0, info.width, info.height, format, pixels);
  else
    unsupported("glGetTexImage of a texture GLES cannot read", {format});
  // Taken off while the framebuffer is still bound, so that it does not hold on to a texture the
  // program deletes later. Then the default framebuffer comes back for the drawing that follows.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace gl_layer
