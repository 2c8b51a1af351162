// gl_layer_texture.cpp: texture objects and their environments' inputs,
// the copy of the back buffer into a texture, clearing and read-back.
//
// Texture names, images and filters are GLES's own; the layer only keeps
// whether each texture is complete, since GL switches a unit with an
// incomplete texture off where GLES would sample black.
#include "platform/gl_layer/gl_layer.h"
#include "platform/gl_layer/gl_layer_state.h"

#include <cstring>

namespace gl_layer {

namespace {

constexpr GLenum kRgbaComponents = 4;  // the old "internal format 4"

bool filterNeedsNoMipmaps(int filter) { return filter == GL_LINEAR || filter == GL_NEAREST; }

TextureInfo& activeInfo() {
  const AttribState& s = context().state;
  return textureInfo(s.units[s.activeUnit].bound);
}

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
    for (TextureUnit& unit : c.state.units)
      if (unit.bound == names[i]) unit.bound = 0;
    for (TextureUnit& unit : c.applied.units)
      if (unit.bound == names[i]) unit.bound = 0;
    textureInfo(names[i]) = TextureInfo{};
  }
  glDeleteTextures(n, names);
  c.uniformsDirty = true;
}

void bindTexture(unsigned target, unsigned name) {
  if (target != ff::kTexture2D) return;
  AttribState& s = context().state;
  GLuint& bound = s.units[s.activeUnit].bound;
  if (bound == name) return;
  touch();
  bound = name;
}

void texParameteri(unsigned target, unsigned pname, int param) {
  if (target != ff::kTexture2D) return;
  bindActiveForEdit();
  glTexParameteri(GL_TEXTURE_2D, pname, param);
  if (pname == GL_TEXTURE_MIN_FILTER) activeInfo().filterComplete = filterNeedsNoMipmaps(param);
}

void texImage2D(unsigned target, int level, int internalFormat, int width, int height, int border,
                unsigned format, unsigned type, const void* pixels) {
  if (target != ff::kTexture2D) return;
  bindActiveForEdit();
  // GLES wants the internal format spelled as the format.
  const GLint internal = internalFormat == kRgbaComponents ? GL_RGBA : internalFormat;
  glTexImage2D(GL_TEXTURE_2D, level, internal, width, height, border, format, type, pixels);
  if (level == 0) activeInfo().hasImage = true;
}

// The back buffer has no alpha: GL fills alpha with 1 when it copies into
// an RGBA texture, GLES refuses more components than the buffer has. An RGB
// texture samples with alpha 1, which is what GL gives.
void copyTexImage2D(unsigned target, int level, unsigned internalFormat, int x, int y, int width,
                    int height, int border) {
  if (target != ff::kTexture2D) return;
  bindActiveForEdit();
  const GLenum internal = internalFormat == GL_RGBA || internalFormat == kRgbaComponents
                              ? GL_RGB
                              : internalFormat;
  glCopyTexImage2D(GL_TEXTURE_2D, level, internal, x, y, width, height, border);
  if (level == 0) activeInfo().hasImage = true;
}

void clear(unsigned mask) {
  Context& c = context();
  drawPending();
  runPendingClear();
  mask &= GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  if (c.deferNextClear) {
    c.deferNextClear = false;
    c.pendingClear = mask;
    c.pendingClearColor = c.state.clearColor;
    c.pendingDepthMask = c.state.depthMask;
    return;
  }
  sync();
  glClear(mask);
}

// The clear with the colour and depth mask it was given; the next sync
// puts back the current ones.
void runPendingClear() {
  Context& c = context();
  if (c.pendingClear == 0) return;
  const GLbitfield mask = c.pendingClear;
  c.pendingClear = 0;
  sync();
  const Vec4& colour = c.pendingClearColor;
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
  glDepthMask(c.pendingDepthMask ? GL_TRUE : GL_FALSE);
  glClear(mask);
  c.applied.clearColor = colour;
  c.applied.depthMask = c.pendingDepthMask;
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
void readBuffer(unsigned) {}

void pixelStorei(unsigned pname, int param) {
  if (pname == GL_PACK_ALIGNMENT) context().packAlignment = param;
}

// GLES reads RGBA bytes for sure; other layouts are repacked from those,
// with the rows padded to the pack alignment as GL pads them.
void readPixels(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels) {
  Context& c = context();
  if (type != GL_UNSIGNED_BYTE || width <= 0 || height <= 0) return;
  const int components = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : 0;
  if (components == 0) return;
  drawPending();
  runPendingClear();
  const std::size_t pixelsCount = static_cast<std::size_t>(width) * height;
  c.readScratch.resize(pixelsCount * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, c.readScratch.data());
  const std::size_t align = static_cast<std::size_t>(c.packAlignment > 0 ? c.packAlignment : 1);
  const std::size_t row = (static_cast<std::size_t>(width) * components + align - 1) / align * align;
  auto* out = static_cast<unsigned char*>(pixels);
  for (int r = 0; r < height; ++r) {
    const unsigned char* from = c.readScratch.data() + static_cast<std::size_t>(r) * width * 4;
    unsigned char* to = out + row * r;
    if (components == 4) {
      std::memcpy(to, from, static_cast<std::size_t>(width) * 4);
    } else {
      for (int i = 0; i < width; ++i) {
        to[i * 3] = from[i * 4];
        to[i * 3 + 1] = from[i * 4 + 1];
        to[i * 3 + 2] = from[i * 4 + 2];
      }
    }
  }
}

}  // namespace gl_layer
