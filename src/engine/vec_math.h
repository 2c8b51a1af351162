// vec_math.h: the value types all subsystems share.
//
// Vec3 and Color4 are plain float records; Matrix4 holds sixteen floats
// column by column as OpenGL keeps them, element (row r, column c) at
// m[4c + r], translation in m[12..14]. Every operation takes its
// destination first and may be given the destination as a source too;
// arithmetic is single precision.
//
//     Matrix4 m;
//     identity(m);
//     rotationXYZ(m, ax, ay, az);       // radians; translation kept
//     for (Vec3& p : points) transformPoint(p, p, m);
#pragma once

struct Vec3 {
  float x, y, z;
};

struct Color4 {
  float r, g, b, a;
};

struct Matrix4 {
  float m[16];
};

void set(Vec3& v, float x, float y, float z);
void copy(Vec3& dst, const Vec3& src);
void add(Vec3& dst, const Vec3& a, const Vec3& b);
void sub(Vec3& dst, const Vec3& a, const Vec3& b);
void scale(Vec3& dst, const Vec3& v, float s);
void mulComponents(Vec3& dst, const Vec3& a, const Vec3& b);
float length(const Vec3& v);
// dst = v / length(v); a zero vector gives non-finite components.
void normalize(Vec3& dst, const Vec3& v);
float dot(const Vec3& a, const Vec3& b);
void cross(Vec3& dst, const Vec3& a, const Vec3& b);

void set(Color4& c, float r, float g, float b, float a);

// All elements 0, then m0 = m5 = m10 = m15 = 1.
void identity(Matrix4& m);

// Writes the nine rotation elements m0-m2, m4-m6, m8-m10 for the angles
// a, b, c (radians) and leaves the other seven as they were. Applied by
// transformPoint this rotates by -a about x, then -b about y, then -c
// about z: the transpose of Rx(a) Ry(b) Rz(c).
void rotationXYZ(Matrix4& m, float a, float b, float c);

// dst = upper 3x4 of m times (v, 1).
void transformPoint(Vec3& dst, const Vec3& v, const Matrix4& m);
