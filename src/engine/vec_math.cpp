// vec_math.cpp: Vec3, Color4 and Matrix4 operations, single precision.
#include "engine/vec_math.h"

#include <cmath>

#include "engine/portable_math.h"

// Every operation reads its sources completely before it writes dst, so a
// destination that is also a source is fine.

void set(Vec3& v, float x, float y, float z) { v = Vec3{x, y, z}; }

void copy(Vec3& dst, const Vec3& src) { dst = src; }

void add(Vec3& dst, const Vec3& a, const Vec3& b) {
  dst = Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}

void sub(Vec3& dst, const Vec3& a, const Vec3& b) {
  dst = Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

void scale(Vec3& dst, const Vec3& v, float s) {
  dst = Vec3{s * v.x, s * v.y, s * v.z};
}

void mulComponents(Vec3& dst, const Vec3& a, const Vec3& b) {
  dst = Vec3{a.x * b.x, a.y * b.y, a.z * b.z};
}

float length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The length is taken from v before dst is written, so both may be the same vector. Callers that
// can meet a zero vector use normalizeOrZero in the mesh code instead.
void normalize(Vec3& dst, const Vec3& v) {
  const float k = 1.0f / length(v);
  dst = Vec3{k * v.x, k * v.y, k * v.z};
}

float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Right-handed: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1), and swapping a and b flips the sign.
void cross(Vec3& dst, const Vec3& a, const Vec3& b) {
  dst = Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void set(Color4& c, float r, float g, float b, float a) { c = Color4{r, g, b, a}; }

void identity(Matrix4& m) {
  for (float& e : m.m) e = 0.0f;
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
}

// Does not touch m[3], m[7] or m[11] to m[15], so a fresh matrix needs identity first. With a = b
// = 0 and c = pi/2, m[1] is -1 and m[4] is 1, so transformPoint takes (1, 0, 0) to (0, -1, 0), up
// to rounding.
void rotationXYZ(Matrix4& m, float a, float b, float c) {
  const float sa = pmath::sin(a), ca = pmath::cos(a);
  const float sb = pmath::sin(b), cb = pmath::cos(b);
  const float sc = pmath::sin(c), cc = pmath::cos(c);
  m.m[0] = cb * cc;
  m.m[1] = -cb * sc;
  m.m[2] = sb;
  m.m[4] = sa * sb * cc + ca * sc;
  m.m[5] = ca * cc - sa * sb * sc;
  m.m[6] = -sa * cb;
  m.m[8] = sa * sc - ca * sb * cc;
  m.m[9] = ca * sb * sc + sa * cc;
  m.m[10] = ca * cb;
}

// Ignores m[3], m[7], m[11] and m[15] and does no perspective divide, so it suits affine matrices
// only.
void transformPoint(Vec3& dst, const Vec3& v, const Matrix4& m) {
  const float* e = m.m;
  dst = Vec3{e[0] * v.x + e[4] * v.y + e[8] * v.z + e[12],
             e[1] * v.x + e[5] * v.y + e[9] * v.z + e[13],
             e[2] * v.x + e[6] * v.y + e[10] * v.z + e[14]};
}
