// gl_layer_immediate.cpp: glBegin/glEnd and the current vertex attributes.
//
// The vertices of one primitive gather between begin and end; end turns
// them into independent triangles or line segments and appends those to the
// batch, which goes out as one draw call when the state changes (touch) or
// the frame ends. GL leaves open how a quad splits into triangles; the
// layer splits as Mesa does, since a bent quad (the lake's terrain, the
// closing scene's shapes) folds along the diagonal it is split on: along
// 0-2 into (0, 1, 2) and (0, 2, 3), but when some vertex of the glBegin/
// glEnd lies outside the clip volume, along 1-3 into (0, 1, 3) and
// (1, 2, 3), as Mesa's clipping pipeline splits them. Either rule alone
// costs the lake or the closing scene 15 to 30 dB against the desktop
// pictures. Strips and fans keep GL's winding, so culling sees what it
// would see in GL.
#include "platform/gl_layer/gl_layer.h"
#include "platform/gl_layer/gl_layer_state.h"

#include <algorithm>
#include <cmath>

namespace gl_layer {

namespace {

// The inverse transpose of the modelview, made when a lit vertex first
// needs it after the modelview changed.
const Mat4& normalMatrix() {
  Context& c = context();
  if (!c.normalMatrixValid) {
    const Mat4 inv = inverse(c.modelview.back());
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 4; ++row) c.normalMatrix.m[col * 4 + row] = inv.m[row * 4 + col];
    c.normalMatrixValid = true;
  }
  return c.normalMatrix;
}

// The vertex as the batch keeps it: in eye coordinates, with the current
// attributes, the texture coordinates through their matrices; the units
// past those the primitive carries stay unset.
Vertex currentVertex(float x, float y, float z) {
  Context& c = context();
  const AttribState& s = c.state;
  Vertex v;
  const Vec4 eye = transform(c.modelview.back(), {x, y, z, 1.0f});
  std::copy(eye.begin(), eye.end(), v.position);
  std::copy(s.color.begin(), s.color.end(), v.color);
  for (int u = 0; u < c.primitiveUnits; ++u) {
    const auto& st = s.texCoord[u];
    if (c.textureIdentity[u]) {
      v.texCoord[u][0] = st[0];
      v.texCoord[u][1] = st[1];
      v.texCoord[u][2] = 1.0f;
    } else {
      const Vec4 t = transform(c.texture[u].back(), {st[0], st[1], 0.0f, 1.0f});
      v.texCoord[u][0] = t[0];
      v.texCoord[u][1] = t[1];
      v.texCoord[u][2] = t[3];
      if (t[3] != 1.0f) c.batchProjective[u] = true;
    }
  }
  if (s.draw.lighting) {
    const Vec4 n = transform(normalMatrix(), {s.normal[0], s.normal[1], s.normal[2], 0.0f});
    std::copy(n.begin(), n.begin() + 3, v.normal);
  } else {
    std::copy(s.normal.begin(), s.normal.end(), v.normal);  // not read unlit
  }
  return v;
}

// The vertices between begin and end, vertexFloats(primitiveUnits) each.
struct Primitive {
  const float* data;
  std::size_t count;
  std::size_t floats;
  const float* operator[](std::size_t i) const { return data + i * floats; }
};

Primitive primitive() {
  const Context& c = context();
  const auto floats = static_cast<std::size_t>(vertexFloats(c.primitiveUnits));
  return {c.primitiveVertices.data(), c.primitiveVertices.size() / floats, floats};
}

// The batch's vertices carry the units of the state they are drawn under,
// which stays the same for the whole batch (a change draws it first), as
// for the primitive.
void startBatch(BatchKind kind) {
  Context& c = context();
  if (!c.batch.empty() && c.batchKind != kind) drawBatch();
  c.batchKind = kind;
  if (c.batch.empty()) c.batchUnits = c.primitiveUnits;
}

void append(const float* vertex) {
  Context& c = context();
  c.batch.insert(c.batch.end(), vertex, vertex + vertexFloats(c.batchUnits));
}

Vec4 positionOf(const float* vertex) { return {vertex[0], vertex[1], vertex[2], vertex[3]}; }

// Whether some vertex of the primitive lies outside the clip volume.
bool needsClipping(const Primitive& p) {
  const Mat4& toClip = context().projection.back();
  for (std::size_t i = 0; i < p.count; ++i) {
    const Vec4 q = transform(toClip, positionOf(p[i]));
    if (std::fabs(q[0]) > q[3] || std::fabs(q[1]) > q[3] || std::fabs(q[2]) > q[3]) return true;
  }
  return false;
}

void emitTriangles(const Primitive& p, GLenum mode) {
  startBatch(BatchKind::Triangles);
  const bool oneThree = mode == ff::kQuads && needsClipping(p);
  const std::size_t n = p.count;
  const auto tri = [&](std::size_t a, std::size_t b, std::size_t c) {
    append(p[a]);
    append(p[b]);
    append(p[c]);
  };
  if (mode == ff::kQuads) {
    for (std::size_t i = 0; i + 3 < n; i += 4) {
      if (oneThree) {
        tri(i, i + 1, i + 3);
        tri(i + 1, i + 2, i + 3);
      } else {
        tri(i, i + 1, i + 2);
        tri(i, i + 2, i + 3);
      }
    }
  } else if (mode == ff::kTriangles) {
    for (std::size_t i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
  } else if (mode == ff::kTriangleStrip) {
    for (std::size_t i = 2; i < n; ++i) {
      if (i % 2 == 0)
        tri(i - 2, i - 1, i);
      else
        tri(i - 1, i - 2, i);
    }
  } else if (mode == ff::kTriangleFan) {
    for (std::size_t i = 2; i < n; ++i) tri(0, i - 1, i);
  }
}

// An aliased wide line as GL rasterises it: the segment moved by half the
// width up and down (an x-major line) or left and right (a y-major one) in
// window coordinates, which gives a parallelogram with horizontal or
// vertical ends. The corners are worked out in clip space and taken back
// to eye space through the inverse of the projection, so they go through
// the same vertex program as everything else.
void widenSegment(const float* a, const float* b, std::size_t floats, const Mat4& toClip, const Mat4& fromClip) {
  const AttribState& s = context().state;
  const std::array<GLint, 4>& viewport = s.draw.viewport;
  const Vec4 ca = transform(toClip, positionOf(a));
  const Vec4 cb = transform(toClip, positionOf(b));
  if (ca[3] == 0.0f || cb[3] == 0.0f) return;
  const float width = static_cast<float>(viewport[2]), height = static_cast<float>(viewport[3]);
  if (width <= 0.0f || height <= 0.0f) return;
  const float dx = (cb[0] / cb[3] - ca[0] / ca[3]) * width;
  const float dy = (cb[1] / cb[3] - ca[1] / ca[3]) * height;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  // Half the width in pixels is width / viewport-size in normalised units.
  const float offset = s.lineWidth / (xMajor ? height : width);
  const int axis = xMajor ? 1 : 0;
  using Corner = std::array<float, vertexFloats(kTextureUnits)>;
  const auto corner = [&](const float* v, const Vec4& clip, float sign) {
    Vec4 moved = clip;
    moved[axis] += sign * offset * clip[3];
    const Vec4 eye = transform(fromClip, moved);
    Corner r{};
    std::copy(v, v + floats, r.begin());
    std::copy(eye.begin(), eye.end(), r.begin());
    return r;
  };
  const Corner a0 = corner(a, ca, -1), a1 = corner(a, ca, 1);
  const Corner b0 = corner(b, cb, -1), b1 = corner(b, cb, 1);
  for (const Corner* v : {&a0, &b0, &b1, &a0, &b1, &a1}) append(v->data());
}

void emitLines(const Primitive& p, GLenum mode) {
  Context& c = context();
  const std::size_t n = p.count;
  const bool wide = c.state.lineWidth > 1.0f;
  startBatch(wide ? BatchKind::WideLines : BatchKind::Lines);
  const Mat4& toClip = c.projection.back();
  Mat4 fromClip;
  if (wide) fromClip = inverse(toClip);
  const auto segment = [&](std::size_t a, std::size_t b) {
    if (wide) {
      widenSegment(p[a], p[b], p.floats, toClip, fromClip);
    } else {
      append(p[a]);
      append(p[b]);
    }
  };
  if (mode == ff::kLines) {
    for (std::size_t i = 0; i + 1 < n; i += 2) segment(i, i + 1);
  } else if (n >= 2) {
    for (std::size_t i = 1; i < n; ++i) segment(i - 1, i);
    if (mode == ff::kLineLoop) segment(n - 1, 0);
  }
}

}  // namespace

void begin(unsigned mode) {
  if (recordCommand(ListCommand::Begin, static_cast<float>(mode), 0, 0, 0)) return;
  // Points, quad strips and polygons are not offered: drawn as nothing.
  if (mode < ff::kLines || mode > ff::kQuads) {
    unsupported("glBegin", {mode});
    mode = ff::kPoints;
  }
  Context& c = context();
  c.inBegin = true;
  c.primitive = mode;
  c.primitiveUnits = unitsCarried(c.state.draw);
  c.primitiveVertices.clear();
}

void end() {
  if (recordCommand(ListCommand::End, 0, 0, 0, 0)) return;
  Context& c = context();
  if (!c.inBegin) return;
  c.inBegin = false;
  const GLenum mode = c.primitive;
  if (mode == ff::kLines || mode == ff::kLineStrip || mode == ff::kLineLoop)
    emitLines(primitive(), mode);
  else if (mode != ff::kPoints)
    emitTriangles(primitive(), mode);
}

void vertex3f(float x, float y, float z) {
  if (recordCommand(ListCommand::Vertex, x, y, z, 0)) return;
  Context& c = context();
  if (!c.inBegin) return;
  const Vertex v = currentVertex(x, y, z);
  const float* floats = v.position;  // the struct is floats only, in this order
  c.primitiveVertices.insert(c.primitiveVertices.end(), floats, floats + vertexFloats(c.primitiveUnits));
}

void vertex2f(float x, float y) { vertex3f(x, y, 0.0f); }
void vertex3fv(const float* v) { vertex3f(v[0], v[1], v[2]); }
void vertex3dv(const double* v) {
  vertex3f(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

void color4f(float r, float g, float b, float a) {
  if (recordCommand(ListCommand::Color, r, g, b, a)) return;
  context().state.color = {r, g, b, a};
}

void color3f(float r, float g, float b) { color4f(r, g, b, 1.0f); }

void texCoord2f(float s, float t) {
  if (recordCommand(ListCommand::TexCoord, s, t, 0, 0)) return;
  context().state.texCoord[0] = {s, t};
}

void texCoord2fv(const float* v) { texCoord2f(v[0], v[1]); }

void multiTexCoord2f(unsigned unit, float s, float t) {
  const unsigned index = unit - GL_TEXTURE0;
  if (index >= static_cast<unsigned>(context().offeredUnits)) {
    unsupported("glMultiTexCoord2f", {unit});
    return;
  }
  if (index == 0) {
    texCoord2f(s, t);
    return;
  }
  if (recordCommand(ListCommand::MultiTexCoord, s, t, static_cast<float>(index), 0)) return;
  context().state.texCoord[index] = {s, t};
}

void normal3f(float x, float y, float z) {
  if (recordCommand(ListCommand::Normal, x, y, z, 0)) return;
  context().state.normal = {x, y, z};
}

void normal3fv(const float* v) { normal3f(v[0], v[1], v[2]); }

}  // namespace gl_layer
