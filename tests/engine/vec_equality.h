// vec_equality.h: exact comparison and printing of Vec3 and Color4 for
// engine tests (GoogleTest finds them by argument-dependent lookup, so they
// live in the global namespace like the types).
#pragma once

#include <ostream>

#include "engine/vec_math.h"

inline bool operator==(const Vec3& a, const Vec3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator==(const Color4& a, const Color4& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
inline void PrintTo(const Vec3& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const Color4& c, std::ostream* os) {
  *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
