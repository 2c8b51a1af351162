// Vector and matrix operations, including in-place use.
#include "engine/vec_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "engine/portable_math.h"
#include "engine/vec_equality.h"

namespace {

// The tolerance is absolute, 1e-6 per component, for results that pass through sine and cosine. A
// float quarter turn is not exactly pi / 2, so its cosine need not come out as exactly 0.
void expectNear(const Vec3& actual, const Vec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-6f);
  EXPECT_NEAR(actual.y, expected.y, 1e-6f);
  EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

TEST(Vec3Operations, Results) {
  // Small integers and halves are exact in float, so these results can be compared with ==. The x
  // of cross(a, b), for instance, is 2 * 2 - 3 * 0.5 = 2.5.
  const Vec3 a{1, 2, 3}, b{-4, 0.5f, 2};
  Vec3 r{};
  set(r, 7, 8, 9);
  EXPECT_EQ(r, (Vec3{7, 8, 9}));
  copy(r, a);
  EXPECT_EQ(r, a);
  add(r, a, b);
  EXPECT_EQ(r, (Vec3{-3, 2.5f, 5}));
  sub(r, a, b);
  EXPECT_EQ(r, (Vec3{5, 1.5f, 1}));
  scale(r, a, -2);
  EXPECT_EQ(r, (Vec3{-2, -4, -6}));
  mulComponents(r, a, b);
  EXPECT_EQ(r, (Vec3{-4, 1, 6}));
  EXPECT_EQ(dot(a, b), 3.0f);
  EXPECT_EQ(length(Vec3{3, 4, 12}), 13.0f);
  cross(r, Vec3{1, 0, 0}, Vec3{0, 1, 0});
  EXPECT_EQ(r, (Vec3{0, 0, 1}));
  cross(r, a, b);
  EXPECT_EQ(r, (Vec3{2.5f, -14, 8.5f}));
  normalize(r, Vec3{0, 3, 4});
  EXPECT_EQ(r, (Vec3{0, 0.2f * 3, 0.2f * 4}));  // k = 1 / 5 first, then k * v
}

// Meshes transform and normalise their vertices in place: every operation
// must read its sources completely before it writes the destination.
TEST(Vec3Operations, DestinationMayBeASource) {
  const Vec3 a{1, 2, 3}, b{-4, 0.5f, 2};
  using Binary = std::function<void(Vec3&, const Vec3&, const Vec3&)>;
  const Binary binaries[] = {
      [](Vec3& d, const Vec3& x, const Vec3& y) { add(d, x, y); },
      [](Vec3& d, const Vec3& x, const Vec3& y) { sub(d, x, y); },
      [](Vec3& d, const Vec3& x, const Vec3& y) { mulComponents(d, x, y); },
      [](Vec3& d, const Vec3& x, const Vec3& y) { cross(d, x, y); },
  };
  for (const Binary& op : binaries) {
    // The reference result goes to a separate vector, so no source is overwritten while it is
    // computed. The two runs below then alias the destination with the first and the second source
    // in turn. A cross that stored x before reading the old x for y and z would fail here.
    Vec3 expected{};
    op(expected, a, b);
    Vec3 first = a;
    op(first, first, b);
    EXPECT_EQ(first, expected);
    Vec3 second = b;
    op(second, a, second);
    EXPECT_EQ(second, expected);
  }
  Vec3 v{0, 3, 4}, expected{};
  normalize(expected, v);
  normalize(v, v);
  EXPECT_EQ(v, expected);
  Matrix4 m;
  identity(m);
  rotationXYZ(m, 0.3f, -1.1f, 2.0f);
  // With a translation as well as a rotation in the matrix, the in-place call covers both parts of
  // the transform.
  m.m[12] = 5;
  Vec3 p{1, 2, 3};
  transformPoint(expected, p, m);
  transformPoint(p, p, m);
  EXPECT_EQ(p, expected);
}

TEST(Matrix4Operations, IdentityAndRotationLeaveTranslationAndLastRowAlone) {
  Matrix4 m;
  // Distinct values from 100 to 115 make an entry that was skipped, or wrongly written, show up by
  // its index.
  for (int i = 0; i < 16; ++i) m.m[i] = 100.0f + i;
  identity(m);
  // Indices 0, 5, 10 and 15 are the diagonal.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;

  for (int i = 0; i < 16; ++i) m.m[i] = 100.0f + i;
  rotationXYZ(m, 0.5f, 0.25f, -1.0f);
  for (int i : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(m.m[i], 100.0f + i) << i;
  // The expected entries use the same pmath functions as the rest of the engine's float maths and
  // are compared exactly, so the order of the products matters as well as their value.
  const float sa = pmath::sin(0.5f), ca = pmath::cos(0.5f), sb = pmath::sin(0.25f),
              cb = pmath::cos(0.25f), sc = pmath::sin(-1.0f), cc = pmath::cos(-1.0f);
  EXPECT_EQ(m.m[0], cb * cc);
  EXPECT_EQ(m.m[1], -cb * sc);
  EXPECT_EQ(m.m[2], sb);
  EXPECT_EQ(m.m[4], sa * sb * cc + ca * sc);
  EXPECT_EQ(m.m[5], ca * cc - sa * sb * sc);
  EXPECT_EQ(m.m[6], -sa * cb);
  EXPECT_EQ(m.m[8], sa * sc - ca * sb * cc);
  EXPECT_EQ(m.m[9], ca * sb * sc + sa * cc);
  EXPECT_EQ(m.m[10], ca * cb);
}

// transformPoint applies the transpose of Rx(a) Ry(b) Rz(c): rotations by
// -a about x, -b about y and -c about z.
TEST(Matrix4Operations, TransformPointRotatesTheOppositeWayAndTranslates) {
  struct Case {
    float a, b, c;
    Vec3 point, expected;
  };
  const float quarter = std::numbers::pi_v<float> / 2;
  // An angle that is not a quarter turn leaves both sine and cosine non-zero, so a swapped term or
  // a wrong sign shows.
  const float c = 0.7f;
  for (const Case& k : {
           Case{0, 0, c, {1, 0, 0}, {pmath::cos(c), -pmath::sin(c), 0}},
           Case{0, 0, quarter, {0, 1, 0}, {1, 0, 0}},
           Case{quarter, 0, 0, {0, 1, 0}, {0, 0, -1}},
           Case{0, quarter, 0, {0, 0, 1}, {-1, 0, 0}},
           // -a about x first, then -b about y: y -> -z -> x.
           Case{quarter, quarter, 0, {0, 1, 0}, {1, 0, 0}},
       }) {
    Matrix4 m;
    identity(m);
    rotationXYZ(m, k.a, k.b, k.c);
    Vec3 out{};
    transformPoint(out, k.point, m);
    expectNear(out, k.expected);
  }
  Matrix4 m;
  identity(m);
  m.m[12] = 1;
  m.m[13] = -2;
  m.m[14] = 0.5f;
  Vec3 out{};
  // With no rotation the sums are exact: 3 + 1, 4 - 2 and 5 + 0.5.
  transformPoint(out, Vec3{3, 4, 5}, m);
  EXPECT_EQ(out, (Vec3{4, 2, 5.5f}));
}

}  // namespace
