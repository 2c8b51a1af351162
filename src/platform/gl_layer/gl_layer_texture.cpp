// gl_layer_texture.cpp: texture objects and their environments' inputs,
// the copy of the back buffer into a texture, clearing and read-back.
//
// Texture names, images and filters are GLES's own; the layer only keeps
// whether each texture is complete, since GL switches a unit with an
// incomplete texture off where GLES would sample black, and whether its
// image has alpha, which GL's replace reads from the colour otherwise.
#include "platform/gl_layer/gl_layer.h"
#include "platform/gl_layer/gl_layer_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gl_layer {

namespace {

constexpr GLint kComponents1 = 1, kComponents2 = 2, kComponents3 = 3, kComponents4 = 4;  // "internal format N"
constexpr GLint kRgb8 = 0x8051, kRgba8 = 0x8058;
constexpr GLenum kBackLeft = 0x0402;

bool filterNeedsNoMipmaps(int filter) { return filter == GL_LINEAR || filter == GL_NEAREST; }

TextureInfo& activeInfo() {
  const AttribState& s = context().state;
  return textureInfo(s.draw.units[s.activeUnit].bound);
}

// The base format of an internal format, as GLES spells it, or 0.
GLenum baseFormat(GLint internal) {
  switch (internal) {
    case kComponents1:
    case ff::kLuminance: return ff::kLuminance;
    case kComponents2:
    case GL_LUMINANCE_ALPHA: return GL_LUMINANCE_ALPHA;
    case kComponents3:
    case kRgb8:
    case GL_RGB: return GL_RGB;
    case kComponents4:
    case kRgba8:
    case GL_RGBA: return GL_RGBA;
    default: return 0;
  }
}

void imageMade(int width, int height, bool alpha) {
  TextureInfo& info = activeInfo();
  info.hasImage = true;
  info.width = width;
  info.height = height;
  info.hasAlpha = alpha;
}

bool hasAlpha(GLenum base) { return base == GL_RGBA || base == GL_LUMINANCE_ALPHA; }

bool validFilter(GLenum pname, int value) {
  if (value == GL_NEAREST || value == GL_LINEAR) return true;
  return pname == GL_TEXTURE_MIN_FILTER && value >= GL_NEAREST_MIPMAP_NEAREST && value <= GL_LINEAR_MIPMAP_LINEAR;
}

// GL_CLAMP blends in the border colour at the edges, which GLES cannot.
bool validWrap(int value) { return value == GL_REPEAT || value == GL_CLAMP_TO_EDGE || value == GL_MIRRORED_REPEAT; }

}  // namespace

TextureInfo& textureInfo(GLuint name) {
  std::vector<TextureInfo>& t = context().textures;
  if (name >= t.size()) t.resize(name + 1);
  return t[name];
}

void bindActiveForEdit() {
  touch();
  runPendingClear();
  sync();
}

void genTextures(int n, unsigned* names) { glGenTextures(n, names); }

// A deleted texture leaves every unit it was bound to holding name 0.
void deleteTextures(int n, const unsigned* names) {
  Context& c = context();
  drawPending();
  for (int i = 0; i < n; ++i) {
    for (TextureUnit& unit : c.state.draw.units)
      if (unit.bound == names[i]) unit.bound = 0;
    for (TextureUnit& unit : c.applied.draw.units)
      if (unit.bound == names[i]) unit.bound = 0;
    textureInfo(names[i]) = TextureInfo{};
  }
  glDeleteTextures(n, names);
}

void bindTexture(unsigned target, unsigned name) {
  if (target != ff::kTexture2D) {
    unsupported("glBindTexture", {target});
    return;
  }
  AttribState& s = context().state;
  GLuint& bound = s.draw.units[s.activeUnit].bound;
  if (bound == name) return;
  touch();
  bound = name;
}

void texParameteri(unsigned target, unsigned pname, int param) {
  const bool filter = pname == GL_TEXTURE_MIN_FILTER || pname == GL_TEXTURE_MAG_FILTER;
  const bool wrap = pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T;
  if (target != ff::kTexture2D || !(filter ? validFilter(pname, param) : wrap && validWrap(param))) {
    unsupported("glTexParameteri", {target, pname, static_cast<unsigned>(param)});
    return;
  }
  bindActiveForEdit();
  glTexParameteri(GL_TEXTURE_2D, pname, param);
  if (pname == GL_TEXTURE_MIN_FILTER) activeInfo().filterComplete = filterNeedsNoMipmaps(param);
}

namespace {

int components(GLenum format) {
  return format == GL_RGBA ? 4 : format == GL_RGB ? 3 : format == GL_LUMINANCE_ALPHA ? 2 : 1;
}

// Float texels become bytes as GL stores them in an 8-bit texture
// (clamped, scaled, rounded), packed tightly; rows are read at the unpack
// alignment.
const unsigned char* floatsToBytes(int width, int height, GLenum format, const void* pixels) {
  Context& c = context();
  const std::size_t perRow = static_cast<std::size_t>(width) * components(format);
  const auto align = static_cast<std::size_t>(c.unpackAlignment);
  const std::size_t stride = (perRow * sizeof(float) + align - 1) / align * align;
  c.uploadScratch.resize(perRow * height);
  for (int r = 0; r < height; ++r) {
    const auto* row = reinterpret_cast<const float*>(static_cast<const unsigned char*>(pixels) + stride * r);
    for (std::size_t i = 0; i < perRow; ++i)
      c.uploadScratch[perRow * r + i] = static_cast<unsigned char>(std::lround(std::clamp(row[i], 0.0f, 1.0f) * 255.0f));
  }
  return c.uploadScratch.data();
}

void setUnpackAlignment(int alignment) {
  Context& c = context();
  if (c.appliedUnpackAlignment == alignment) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  c.appliedUnpackAlignment = alignment;
}

}  // namespace

// GLES wants the internal format spelled as the format. An RGBA texture
// given RGB texels samples as GL's does (alpha 1) from an RGB image; other
// conversions are not offered. Byte rows are read at the unpack alignment.
void texImage2D(unsigned target, int level, int internalFormat, int width, int height, int border,
                unsigned format, unsigned type, const void* pixels) {
  const GLenum base = baseFormat(internalFormat);
  const bool formatOk = base != 0 && (format == base || (base == GL_RGBA && format == GL_RGB));
  const bool typeOk = type == GL_UNSIGNED_BYTE || type == GL_FLOAT;
  if (target != ff::kTexture2D || border != 0 || !typeOk || !formatOk) {
    unsupported("glTexImage2D", {target, static_cast<unsigned>(internalFormat), format, type});
    return;
  }
  bindActiveForEdit();
  if (type == GL_FLOAT && pixels != nullptr) {
    pixels = floatsToBytes(width, height, format, pixels);
    setUnpackAlignment(1);
  } else {
    setUnpackAlignment(context().unpackAlignment);
  }
  glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  if (level == 0) imageMade(width, height, hasAlpha(base));
}

// The back buffer has no alpha: GL fills alpha with 1 when it copies into
// an RGBA texture, GLES refuses more components than the buffer has. An RGB
// texture samples with alpha 1, which is what GL gives.
void copyTexImage2D(unsigned target, int level, unsigned internalFormat, int x, int y, int width,
                    int height, int border) {
  const GLenum base = baseFormat(static_cast<GLint>(internalFormat));
  if (target != ff::kTexture2D || border != 0 || (base != GL_RGB && base != GL_RGBA)) {
    unsupported("glCopyTexImage2D", {target, internalFormat});
    return;
  }
  bindActiveForEdit();
  glCopyTexImage2D(GL_TEXTURE_2D, level, GL_RGB, x, y, width, height, 0);
  if (level == 0) imageMade(width, height, base == GL_RGBA);
}

void clear(unsigned mask) {
  Context& c = context();
  drawPending();
  runPendingClear();
  constexpr GLbitfield kBuffers = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  if (mask & ~kBuffers) unsupported("glClear", {mask & ~kBuffers});
  mask &= kBuffers;
  if (c.deferNextClear) {
    c.deferNextClear = false;
    c.pendingClear = mask;
    c.pendingClearState = c.state;
    return;
  }
  sync();
  glClear(mask);
}

// The clear under the state it was given (colour, depth, masks, scissor);
// the state of the moment is put back after it.
void runPendingClear() {
  Context& c = context();
  if (c.pendingClear == 0) return;
  const GLbitfield mask = c.pendingClear;
  c.pendingClear = 0;
  std::swap(c.state, c.pendingClearState);
  sync();
  glClear(mask);
  std::swap(c.state, c.pendingClearState);
}

void finish() {
  drawPending();
  runPendingClear();
  glFinish();
}

void submit() {
  drawPending();
  runPendingClear();
  glFlush();
}

// A double-buffered GLES surface is read from its back buffer.
void readBuffer(unsigned mode) {
  if (mode != GL_BACK && mode != kBackLeft) unsupported("glReadBuffer", {mode});
}

// The alignments are kept (GL refuses other values than 1, 2, 4 and 8);
// every other setting is fine at its default, 0.
void pixelStorei(unsigned pname, int param) {
  Context& c = context();
  const bool alignment = param == 1 || param == 2 || param == 4 || param == 8;
  if (pname == GL_PACK_ALIGNMENT || pname == GL_UNPACK_ALIGNMENT) {
    if (!alignment) {
      c.lastError = GL_INVALID_VALUE;
      return;
    }
    (pname == GL_PACK_ALIGNMENT ? c.packAlignment : c.unpackAlignment) = param;
  } else if (param != 0) {
    unsupported("glPixelStorei", {pname, static_cast<unsigned>(param)});
  }
}

// GLES reads RGBA bytes for sure; other layouts are repacked from those,
// with the rows padded to the pack alignment as GL pads them.
void readPacked(int x, int y, int width, int height, GLenum format, void* pixels) {
  Context& c = context();
  const std::size_t components = format == GL_RGBA ? 4 : 3;
  c.readScratch.resize(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, c.readScratch.data());
  const auto align = static_cast<std::size_t>(c.packAlignment);
  const std::size_t row = (static_cast<std::size_t>(width) * components + align - 1) / align * align;
  auto* out = static_cast<unsigned char*>(pixels);
  for (int r = 0; r < height; ++r) {
    const unsigned char* from = c.readScratch.data() + static_cast<std::size_t>(r) * width * 4;
    unsigned char* to = out + row * r;
    if (components == 4) {
      std::memcpy(to, from, static_cast<std::size_t>(width) * 4);
      continue;
    }
    for (int i = 0; i < width; ++i) {
      to[i * 3] = from[i * 4];
      to[i * 3 + 1] = from[i * 4 + 1];
      to[i * 3 + 2] = from[i * 4 + 2];
    }
  }
}

// Depth reads back where GLES offers it (NV_read_depth: Mesa's does, WebGL
// does not), as the tests read it: GLES gives it as unsigned integers,
// which are the fractions of 2^32 - 1 GL's floats are.
void readPixels(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels) {
  Context& c = context();
  const bool colour = type == GL_UNSIGNED_BYTE && (format == GL_RGBA || format == GL_RGB);
  const bool depth = format == GL_DEPTH_COMPONENT && type == GL_FLOAT && c.readsDepth;
  if (!colour && !depth) {
    unsupported("glReadPixels", {format, type});
    return;
  }
  if (width <= 0 || height <= 0) return;
  drawPending();
  runPendingClear();
  if (colour) {
    readPacked(x, y, width, height, format, pixels);
    return;
  }
  const std::size_t count = static_cast<std::size_t>(width) * height;
  c.readScratch.resize(count * sizeof(GLuint));
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, c.readScratch.data());
  constexpr double kFullScale = 4294967295.0;
  for (std::size_t i = 0; i < count; ++i) {
    GLuint value = 0;
    std::memcpy(&value, c.readScratch.data() + i * sizeof value, sizeof value);
    static_cast<float*>(pixels)[i] = static_cast<float>(value / kFullScale);
  }
}

}  // namespace gl_layer
