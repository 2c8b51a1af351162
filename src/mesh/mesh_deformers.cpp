#include "mesh/mesh_deformers.h"

#include <algorithm>
#include <cmath>

#include "engine/node_arena.h"
#include "engine/portable_math.h"
#include "engine/random_stream.h"
#include "engine/variable.h"
#include "texture/texture.h"

namespace {

constexpr float kOneThird = 0.33333334f;
// Texture coordinates address this many pixels per repeat.
constexpr float kDistortTexels = 256.0f;

// u * 256 truncated toward zero, low 8 bits; coordinates too large for an
// integer (or not finite) read pixel 0.
int texelOf(float coordinate) {
  const float scaled = coordinate * kDistortTexels;
  if (!(std::fabs(scaled) < 2147483648.0f)) return 0;
  return static_cast<int>(scaled) & 0xFF;
}

}  // namespace

// --- common ------------------------------------------------------------

void MeshDeformer::apply(zarnBase* input) {
  updateParameters(0, 0);
  if (auto* source = dynamic_cast<Mesh*>(input)) deform(*source);
}

int MeshDeformer::update(float time, float delta) {
  zarnBase* source = owner != nullptr ? owner->resolved() : nullptr;
  if (source != nullptr && source->kind == NodeKindMesh) {
    if (auto* mesh = dynamic_cast<Mesh*>(source)) deform(*mesh);
  }
  return zarnBase::update(time, delta);
}

void MeshDeformer::deform(Mesh& source) {
  if (isEmpty()) copyFrom(source);
  readParameters();
  // A source that shrank since the first copy is read only where it has
  // vertices.
  move(source, std::min(vertexCount, source.vertexCount));
}

void MeshDeformer::keepSourcePositions(const Mesh& source, int count) {
  for (int i = 0; i < count; ++i) vertices[i].position = source.vertices[i].position;
}

// --- magnet ------------------------------------------------------------

zarnMeshMagnet::zarnMeshMagnet() {
  addParameter(newNode<zarnRTIVarVector>(), "position");
  addParameter(newNode<zarnRTIVarFloat>(), "power");
  addParameter(newNode<zarnRTIVarFloat>(), "distfac");
}

void zarnMeshMagnet::getClassName(char* buffer, int length) {
  copyClassName("zarnMeshMagnet", buffer, length);
}

void zarnMeshMagnet::readParameters() {
  position = vectorParameter("position");
  power = floatParameter("power");
  distFactor = floatParameter("distfac");
}

//   d = c - p,  t = |d| f / size,  e = t >= 1 ? 1 : t^(1/k),
//   p' = p + d (1 - e)
void zarnMeshMagnet::move(Mesh& source, int count) {
  Vec3 box;
  const float size = length(*source.extent(&box));
  if (size == 0.0f) {
    keepSourcePositions(source, count);
    return;
  }
  const float exponent = 1.0f / power;
  for (int i = 0; i < count; ++i) {
    const Vec3& p = source.vertices[i].position;
    Vec3& result = vertices[i].position;
    Vec3 d;
    sub(d, position, p);
    const float t = length(d) * distFactor / size;
    if (t == 0.0f && exponent < 0.0f) {
      // 0 to a negative power: no direction to push along.
      result = p;
      continue;
    }
    const float e = t >= 1.0f ? 1.0f : static_cast<float>(pmath::pow(static_cast<double>(t), static_cast<double>(exponent)));
    Vec3 pull;
    ::scale(pull, d, 1.0f - e);
    add(result, p, pull);
  }
}

// --- skew --------------------------------------------------------------

zarnMeshSkew::zarnMeshSkew() {
  addParameter(newNode<zarnRTIVarVector>(), "vector")->setVector(0, 1, 0);
  addParameter(newNode<zarnRTIVarFloat>(), "power1")->setFloat(0.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "power2")->setFloat(0.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "direction")->setFloat(0.0f);
}

void zarnMeshSkew::getClassName(char* buffer, int length) {
  copyClassName("zarnMeshSkew", buffer, length);
}

void zarnMeshSkew::readParameters() {
  vector = vectorParameter("vector");
  power1 = floatParameter("power1");
  power2 = floatParameter("power2");
  direction = floatParameter("direction");
}

//   t = axialParameter(origin, normalize(s), p),
//   p' = p + (cos a, 0, sin a) (k1 + t / size (k2 - k1))
// with origin = the minimum corner of the bounds scaled by s.
void zarnMeshSkew::move(Mesh& source, int count) {
  Vec3 box;
  const float size = length(*source.extent(&box));
  if (size == 0.0f || length(vector) == 0.0f) {
    keepSourcePositions(source, count);
    return;
  }
  Vec3 axis, origin, dir;
  normalize(axis, vector);
  set(origin, source.bounds[1] * vector.x, source.bounds[3] * vector.y,
      source.bounds[5] * vector.z);
  const float angle = direction * kMeshDegreesToRadians;
  set(dir, pmath::cos(angle), 0.0f, pmath::sin(angle));
  for (int i = 0; i < count; ++i) {
    const Vec3& p = source.vertices[i].position;
    const float t = axialParameter(origin, axis, p);
    Vec3 shift;
    ::scale(shift, dir, power1 + (t / size) * (power2 - power1));
    add(vertices[i].position, p, shift);
  }
}

// --- bend --------------------------------------------------------------

zarnMeshBend::zarnMeshBend() {
  addParameter(newNode<zarnRTIVarVector>(), "axis")->setVector(0, 1, 0);
  addParameter(newNode<zarnRTIVarVector>(), "gizmo")->setVector(0, 0, 0);
  addParameter(newNode<zarnRTIVarFloat>(), "amount")->setFloat(0.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "direction")->setFloat(0.0f);
}

void zarnMeshBend::getClassName(char* buffer, int length) {
  copyClassName("zarnMeshBend", buffer, length);
}

void zarnMeshBend::readParameters() {
  axis = vectorParameter("axis");
  gizmo = vectorParameter("gizmo");
  amount = floatParameter("amount");
  direction = floatParameter("direction");
}

//   t = axialParameter(g, s, p),  q = g + s t,
//   beta = t D / H,  gamma = t A / H,
//   p' = R(beta, gamma)(p - q) + R(beta / 2, gamma / 2)(q)
// R(b, c) being rotationXYZ(0, b, c) applied by transformPoint.
void zarnMeshBend::move(Mesh& source, int count) {
  source.updateBounds();
  const float h = std::fabs(source.bounds[2] - source.bounds[3]);
  if (h == 0.0f || dot(axis, axis) == 0.0f) {
    keepSourcePositions(source, count);
    return;
  }
  const float a = amount * kMeshDegreesToRadians;
  const float d = direction * kMeshDegreesToRadians;
  Matrix4 m;
  identity(m);
  for (int i = 0; i < count; ++i) {
    const Vec3& p = source.vertices[i].position;
    const float t = axialParameter(gizmo, axis, p);
    Vec3 q, offset, turnedOffset, turnedAxisPoint;
    ::scale(q, axis, t);
    add(q, gizmo, q);
    sub(offset, p, q);
    const float beta = t * d / h;
    const float gamma = t * a / h;
    rotationXYZ(m, 0.0f, beta, gamma);
    transformPoint(turnedOffset, offset, m);
    rotationXYZ(m, 0.0f, beta / 2, gamma / 2);
    transformPoint(turnedAxisPoint, q, m);
    add(vertices[i].position, turnedOffset, turnedAxisPoint);
  }
}

// --- noise -------------------------------------------------------------

zarnMeshNoise::zarnMeshNoise() {
  addParameter(newNode<zarnRTIVarVector>(), "scale")->setVector(0, 0, 0);
  addParameter(newNode<zarnRTIVarFloat>(), "seed")->setFloat(0.0f);
}

void zarnMeshNoise::getClassName(char* buffer, int length) {
  copyClassName("zarnMeshNoise", buffer, length);
}

void zarnMeshNoise::readParameters() {
  scale = vectorParameter("scale");
  seed = floatParameter("seed");
}

// The stream restarts at every deformation, so a re-run reproduces the
// same offsets, and it always advances by three draws per vertex.
void zarnMeshNoise::move(Mesh& source, int count) {
  randomSeed(seed);
  for (int i = 0; i < vertexCount; ++i) {
    const float d1 = randomUnit();
    const float d2 = randomUnit();
    const float d3 = randomUnit();
    if (i >= count) continue;
    const Vec3& p = source.vertices[i].position;
    set(vertices[i].position, p.x + d3 * scale.x, p.y + d2 * scale.y, p.z + d1 * scale.z);
  }
}

// --- UV distort --------------------------------------------------------

zarnMeshUVDistort::zarnMeshUVDistort() {
  addParameter(newNode<zarnRTIVarFloat>(), "power")->setFloat(1.0f);
}

void zarnMeshUVDistort::getClassName(char* buffer, int length) {
  copyClassName("zarnMeshUVDistort", buffer, length);
}

void zarnMeshUVDistort::readParameters() { power = floatParameter("power"); }

//   p' = p + n ((g + b + r) * 0.33333334 * k)
// with the colour at the source vertex's (u, v) and n the normal of this
// mesh's current shape.
void zarnMeshUVDistort::move(Mesh& source, int count) {
  if (texture == nullptr) {
    keepSourcePositions(source, count);
    return;
  }
  computeNormals();
  for (int i = 0; i < count; ++i) {
    const MeshVertex& from = source.vertices[i];
    const Color4 c = texture->getPixel(texelOf(from.uv.u), texelOf(from.uv.v), false);
    const float lift = (c.g + c.b + c.r) * kOneThird * power;
    Vec3 shift;
    ::scale(shift, vertices[i].normal, lift);
    add(vertices[i].position, from.position, shift);
  }
}
