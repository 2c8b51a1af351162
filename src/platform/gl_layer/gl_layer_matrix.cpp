// gl_layer_matrix.cpp: the modelview, projection and texture stacks and the
// GLU helpers the show uses, with the matrices GL and GLU define.
#include "platform/gl_layer/gl_layer.h"
#include "platform/gl_layer/gl_layer_state.h"

#include <cmath>
#include <numbers>

namespace gl_layer {

// Matrices are column-major: the element at row r, column c is m[c * 4 + r]. The product a * b
// applies b to a column vector first, then a.
Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = sum;
    }
  return r;
}

Vec4 transform(const Mat4& a, const Vec4& v) {
  Vec4 r{};
  for (int row = 0; row < 4; ++row)
    r[row] = a.m[row] * v[0] + a.m[4 + row] * v[1] + a.m[8 + row] * v[2] + a.m[12 + row] * v[3];
  return r;
}

// Gauss-Jordan elimination with partial pivoting on [A | I].
Mat4 inverse(const Mat4& a) {
  // Works in double and by rows: the left half starts as a and is reduced to the identity, while
  // the same row operations turn the right half into the inverse.
  double w[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      w[r][c] = a.m[c * 4 + r];
      w[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(w[r][c]) > std::fabs(w[pivot][c])) pivot = r;
    // The largest candidate is zero, so the matrix is singular and the caller gets the identity,
    // not an error.
    if (w[pivot][c] == 0.0) return Mat4{};
    if (pivot != c)
      for (int k = 0; k < 8; ++k) std::swap(w[c][k], w[pivot][k]);
    const double scale = 1.0 / w[c][c];
    for (int k = 0; k < 8; ++k) w[c][k] *= scale;
    // Clears column c above the pivot as well as below it, so no back substitution is needed
    // afterwards.
    for (int r = 0; r < 4; ++r) {
      if (r == c || w[r][c] == 0.0) continue;
      const double f = w[r][c];
      for (int k = 0; k < 8; ++k) w[r][k] -= f * w[c][k];
    }
  }
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 4; ++c) r.m[c * 4 + row] = static_cast<float>(w[row][c + 4]);
  return r;
}

// To be called after a top matrix has changed. It drops the cached normal matrix, which
// normalMatrix() rebuilds on demand, and notes which texture matrices are the identity, so that
// currentVertex() can skip those transforms.
void matricesChanged() {
  Context& c = context();
  c.normalMatrixValid = false;
  for (int u = 0; u < kTextureUnits; ++u) c.textureIdentity[u] = c.texture[u].back() == Mat4{};
}

// Returns the live stack, not a copy; in texture mode it is the one of the active unit, so
// activeUnit decides which matrix a call changes.
std::vector<Mat4>& currentStack() {
  Context& c = context();
  switch (c.state.matrixMode) {
    case ff::kProjection: return c.projection;
    case ff::kTexture: return c.texture[c.state.activeUnit];
    default: return c.modelview;
  }
}

namespace {

std::size_t depthLimit() {
  return context().state.matrixMode == ff::kModelview ? kModelviewDepth : kOtherMatrixDepth;
}

// Vertices are transformed as they are given, so of the matrices only the
// projection, a uniform, is part of what a batch is drawn under.
void beforeTopChanges(const std::vector<Mat4>& stack) {
  // Must run before the matrix is written: the batched vertices are in eye space and still have to
  // be drawn with the old projection. During list compilation the change is reported but goes
  // ahead.
  Context& c = context();
  if (c.compiling != 0) unsupported("a matrix change while a display list compiles");
  if (&stack == &c.projection) touch();
}

void replaceTop(const Mat4& m) {
  std::vector<Mat4>& stack = currentStack();
  // Loading an equal matrix does nothing, so a redundant projection call does not break up the
  // batch.
  if (stack.back() == m) return;
  beforeTopChanges(stack);
  stack.back() = m;
  matricesChanged();
}

// The new matrix goes on the right, so of several calls the last one given acts on the vertices
// first.
void multiplyTop(const Mat4& m) { replaceTop(multiply(currentStack().back(), m)); }

// A matrix given row by row, as the GL and GLU references write them.
Mat4 fromRows(const double rows[4][4]) {
  // Turns the written rows into column-major storage and narrows to float only here, after the
  // arithmetic in double.
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 4; ++c) r.m[c * 4 + row] = static_cast<float>(rows[row][c]);
  return r;
}

}  // namespace

void matrixMode(unsigned mode) {
  if (mode == ff::kModelview || mode == ff::kProjection || mode == ff::kTexture)
    context().state.matrixMode = mode;
  else
    unsupported("glMatrixMode", {mode});
}

void loadIdentity() { replaceTop(Mat4{}); }

void loadMatrixf(const float* m) {
  Mat4 r;
  for (int i = 0; i < 16; ++i) r.m[i] = m[i];
  replaceTop(r);
}

void pushMatrix() {
  std::vector<Mat4>& stack = currentStack();
  if (stack.size() >= depthLimit()) {
    context().lastError = ff::kStackOverflow;
    return;
  }
  // The new top equals the old one, so neither the batch nor the cached matrices are affected.
  stack.push_back(stack.back());
}

void popMatrix() {
  std::vector<Mat4>& stack = currentStack();
  if (stack.size() <= 1) {
    context().lastError = ff::kStackUnderflow;
    return;
  }
  // Compared before the pop, while both matrices exist. Popping to an equal matrix leaves the
  // batch running; otherwise the batch must be dealt with before the old top disappears.
  const bool same = stack[stack.size() - 2] == stack.back();
  if (!same) beforeTopChanges(stack);
  stack.pop_back();
  if (!same) matricesChanged();
}

void translatef(float x, float y, float z) {
  Mat4 t;
  // Elements 12 to 14 are the first three rows of the last column, which is multiplied by the
  // vertex's w of 1.
  t.m[12] = x;
  t.m[13] = y;
  t.m[14] = z;
  multiplyTop(t);
}

void scalef(float x, float y, float z) {
  Mat4 t;
  t.m[0] = x;
  t.m[5] = y;
  t.m[10] = z;
  multiplyTop(t);
}

// Rotation by angle degrees about the axis (x, y, z), normalised:
//     R = a a^T (1 - c) + I c + [a]x s
void rotatef(float angle, float x, float y, float z) {
  const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  // A zero axis has no direction to normalise, so the current matrix is left as it is.
  if (length == 0.0) return;
  const double ax = x / length, ay = y / length, az = z / length;
  const double radians = angle * std::numbers::pi / 180.0;
  const double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
  // For 90 degrees about z, c = 0, s = 1 and t = 1: the first two rows become (0, -1, 0) and (1,
  // 0, 0), which take the x axis to the y axis.
  const double rows[4][4] = {{ax * ax * t + c, ax * ay * t - az * s, ax * az * t + ay * s, 0},
                             {ay * ax * t + az * s, ay * ay * t + c, ay * az * t - ax * s, 0},
                             {az * ax * t - ay * s, az * ay * t + ax * s, az * az * t + c, 0},
                             {0, 0, 0, 1}};
  multiplyTop(fromRows(rows));
}

// f = cot(fovy / 2):
//     f/aspect  0   0                    0
//     0         f   0                    0
//     0         0   (far+near)/(near-far) 2 far near/(near-far)
//     0         0   -1                   0
void perspective(double fovy, double aspect, double zNear, double zFar) {
  const double radians = fovy / 2.0 * std::numbers::pi / 180.0;
  const double depth = zFar - zNear;
  const double sine = std::sin(radians);
  if (depth == 0.0 || sine == 0.0 || aspect == 0.0) return;
  const double f = std::cos(radians) / sine;
  // With zNear 1 and zFar 3 the third row is (0, 0, -2, -3). A point at z = -1 gets clip z -1 and
  // w 1, hence depth -1; one at z = -3 gets 3 and 3, hence depth 1.
  const double rows[4][4] = {{f / aspect, 0, 0, 0},
                             {0, f, 0, 0},
                             {0, 0, -(zFar + zNear) / depth, -2.0 * zNear * zFar / depth},
                             {0, 0, -1, 0}};
  multiplyTop(fromRows(rows));
}

// The eye at e looking at c with up u: forward f = norm(c - e),
// side s = norm(f x u), up' = s x f; rows s, up', -f, then a move by -e.
void lookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ,
            double upX, double upY, double upZ) {
  double f[3] = {centerX - eyeX, centerY - eyeY, centerZ - eyeZ};
  const auto normalise = [](double* v) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l == 0.0) return;
    for (int i = 0; i < 3; ++i) v[i] /= l;
  };
  const auto cross = [](const double* a, const double* b, double* r) {
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
  };
  normalise(f);
  const double up[3] = {upX, upY, upZ};
  double s[3], u[3];
  cross(f, up, s);
  normalise(s);
  // s and f are perpendicular unit vectors here, so their cross product already has length one and
  // is not normalised.
  cross(s, f, u);
  const double rows[4][4] = {{s[0], s[1], s[2], 0},
                             {u[0], u[1], u[2], 0},
                             {-f[0], -f[1], -f[2], 0},
                             {0, 0, 0, 1}};
  multiplyTop(fromRows(rows));
  // Comes after the rotation because it multiplies on the right: vertices are first moved so the
  // eye is at the origin, then turned.
  translatef(static_cast<float>(-eyeX), static_cast<float>(-eyeY), static_cast<float>(-eyeZ));
}

void ortho(double left, double right, double bottom, double top, double zNear, double zFar) {
  const double w = right - left, h = top - bottom, d = zFar - zNear;
  if (w == 0.0 || h == 0.0 || d == 0.0) return;
  // With left 0 and right 640, the first row maps x = 0 to -1 and x = 640 to 2 - 1 = 1.
  const double rows[4][4] = {{2.0 / w, 0, 0, -(right + left) / w},
                             {0, 2.0 / h, 0, -(top + bottom) / h},
                             {0, 0, -2.0 / d, -(zFar + zNear) / d},
                             {0, 0, 0, 1}};
  multiplyTop(fromRows(rows));
}

void ortho2D(double left, double right, double bottom, double top) { ortho(left, right, bottom, top, -1, 1); }

void frustum(double left, double right, double bottom, double top, double zNear, double zFar) {
  const double w = right - left, h = top - bottom, d = zFar - zNear;
  // Both distances must be positive here, while ortho() accepts negative ones, as ortho2D() relies
  // on with its near value of -1.
  if (w == 0.0 || h == 0.0 || d == 0.0 || zNear <= 0.0 || zFar <= 0.0) return;
  // The off-centre terms sit in the z column because w is -z: at z = -zNear, x = left gives clip x
  // -zNear and w zNear, hence -1 after the division.
  const double rows[4][4] = {{2.0 * zNear / w, 0, (right + left) / w, 0},
                             {0, 2.0 * zNear / h, (top + bottom) / h, 0},
                             {0, 0, -(zFar + zNear) / d, -2.0 * zFar * zNear / d},
                             {0, 0, -1, 0}};
  multiplyTop(fromRows(rows));
}

}  // namespace gl_layer
