// variable.cpp: the constant and animated parameter variables.
#include "engine/variable.h"

#include <cmath>

#include "engine/node_arena.h"
#include "engine/portable_math.h"

Variable::Variable(int32_t typeCode) : zarnBase(NodeKindVariable, typeCode) {}

void zarnRTIVarInt::getClassName(char* buffer, int length) {
  copyClassName("zarnRTIVarInt", buffer, length);
}

void zarnRTIVarFloat::getClassName(char* buffer, int length) {
  copyClassName("zarnRTIVarFloat", buffer, length);
}

// Returns the address of the stored value, not a copy, so a holder of the pointer sees later
// changes.
Vec3* zarnRTIVarVector::setVector(float x, float y, float z) {
  set(value, x, y, z);
  return &value;
}

void zarnRTIVarVector::getClassName(char* buffer, int length) {
  copyClassName("zarnRTIVarVector", buffer, length);
}

// Unlike getVector, this hands over a copy that does not follow later changes; out must point to a
// real Color4.
Color4* zarnRTIVarColor::getColor(Color4* out) {
  *out = value;
  return out;
}

Color4* zarnRTIVarColor::setColor(float r, float g, float b, float a) {
  set(value, r, g, b, a);
  return &value;
}

void zarnRTIVarColor::getClassName(char* buffer, int length) {
  copyClassName("zarnRTIVarColor", buffer, length);
}

zarnRTIVarFloatSin::zarnRTIVarFloatSin() : Variable(VarTypeFloat) {
  addParameter(newNode<zarnRTIVarFloat>(), "radius");
  addParameter(newNode<zarnRTIVarFloat>(), "origin");
}

// Looks both parameters up by name on each call, so a retuned or replaced one takes effect at the
// next update. With origin 2, radius 3 and time pi/2 the value is 2 + 1 * 3 = 5.
int zarnRTIVarFloatSin::update(float time, float /*delta*/) {
  const float radius = findParameter("radius")->getFloat();
  const float origin = findParameter("origin")->getFloat();
  value = origin + pmath::sin(time) * radius;
  return 0;
}

void zarnRTIVarFloatSin::getClassName(char* buffer, int length) {
  copyClassName("zarnRTIVarFloatSin", buffer, length);
}

zarnRTIVarVectorAdd::zarnRTIVarVectorAdd() : Variable(VarTypeVector) {
  addParameter(newNode<zarnRTIVarVector>(), "origin");
  addParameter(newNode<zarnRTIVarVector>(), "add");
}

// Computes the value afresh from time instead of accumulating steps, so it does not depend on how
// often it is called. With add (0, 45, 0), origin (10, 0, 0) and time 2 it gives (10, 90, 0).
int zarnRTIVarVectorAdd::update(float time, float /*delta*/) {
  const Vec3* origin = findParameter("origin")->getVector();
  const Vec3* speed = findParameter("add")->getVector();
  // The scaled speed goes into value first and is then both source and destination of add, which
  // allows that.
  scale(value, *speed, time);
  add(value, value, *origin);
  return 0;
}

void zarnRTIVarVectorAdd::getClassName(char* buffer, int length) {
  copyClassName("zarnRTIVarVectorAdd", buffer, length);
}
