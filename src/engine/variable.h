// variable.h: parameter variables, the tunable values of every node.
//
// A variable is a node of kind 16 attached to its owner under a name. The
// owner reads it through the typed getters whenever it computes or draws,
// so a constant can be swapped for an animated variable without the owner
// knowing:
//
//     auto* spin = newNode<zarnRTIVarVectorAdd>();
//     spin->findParameter("add")->setVector(0.0f, 45.0f, 0.0f);
//     transform->replaceParameter(spin, "rotation");
//
// A getter or setter of a type the variable does not hold does nothing:
// getters give 0, 0.0 or null, setters store nothing and return their
// argument (int, float) or null (vector, colour). The animated classes take
// their value only from update and are tuned through their own parameters.
#pragma once

#include <memory>

#include "engine/node.h"
#include "engine/vec_math.h"

// Type codes kept in `form` by the variable classes.
enum VariableType : int32_t {
  VarTypeFloat = 17,
  VarTypeVector = 18,
  VarTypeInt = 19,
  VarTypeColor = 21,
};

class Variable : public zarnBase {
 public:
  explicit Variable(int32_t typeCode); // kind 16, form typeCode

  virtual Vec3* getVector() { return nullptr; }
  virtual Vec3* setVector(float /*x*/, float /*y*/, float /*z*/) { return nullptr; }
  virtual float getFloat() { return 0.0f; }
  virtual float setFloat(float f) { return f; }
  virtual int getInt() { return 0; }
  virtual int setInt(int i) { return i; }
  // Copies the colour into out and returns out; null and out untouched
  // when the variable holds no colour.
  virtual Color4* getColor(Color4* /*out*/) { return nullptr; }
  virtual Color4* setColor(float /*r*/, float /*g*/, float /*b*/, float /*a*/) { return nullptr; }

  // Parameter name, written by addParameter; null until attached.
  std::unique_ptr<char[]> name;
};

class zarnRTIVarInt : public Variable {
 public:
  zarnRTIVarInt() : Variable(VarTypeInt) {}
  int getInt() override { return value; }
  int setInt(int i) override { return value = i; }
  void getClassName(char* buffer, int length) override;

  int32_t value = 0;
};

class zarnRTIVarFloat : public Variable {
 public:
  zarnRTIVarFloat() : Variable(VarTypeFloat) {}
  float getFloat() override { return value; }
  float setFloat(float f) override { return value = f; }
  void getClassName(char* buffer, int length) override;

  float value = 0.0f;
};

class zarnRTIVarVector : public Variable {
 public:
  zarnRTIVarVector() : Variable(VarTypeVector) {}
  // The pointer stays valid and shows every later change.
  Vec3* getVector() override { return &value; }
  Vec3* setVector(float x, float y, float z) override;
  void getClassName(char* buffer, int length) override;

  Vec3 value{0.0f, 0.0f, 0.0f};
};

class zarnRTIVarColor : public Variable {
 public:
  zarnRTIVarColor() : Variable(VarTypeColor) {}
  Color4* getColor(Color4* out) override;
  Color4* setColor(float r, float g, float b, float a) override;
  void getClassName(char* buffer, int length) override;

  Color4 value{0.75f, 0.75f, 0.75f, 1.0f};
};

// value = origin + sin(time) * radius, time in radians; delta ignored.
// Own parameters "radius" and "origin" (zarnRTIVarFloat, 0.0), read as
// they are: they are not updated themselves.
class zarnRTIVarFloatSin : public Variable {
 public:
  zarnRTIVarFloatSin();
  float getFloat() override { return value; }
  int update(float time, float delta) override;
  void getClassName(char* buffer, int length) override;

  float value = 0.0f;
};

// value = add * time + origin; delta ignored. Own parameters "origin" and
// "add" (zarnRTIVarVector, (0, 0, 0)), read as they are.
class zarnRTIVarVectorAdd : public Variable {
 public:
  zarnRTIVarVectorAdd();
  Vec3* getVector() override { return &value; }
  int update(float time, float delta) override;
  void getClassName(char* buffer, int length) override;

  Vec3 value{0.0f, 0.0f, 0.0f};
};

// Writers for content builders: set the named parameter of node, which
// must exist (builders only name parameters the node's class creates).
inline void setInt(zarnBase& node, const char* name, int value) {
  node.findParameter(name)->setInt(value);
}
inline void setFloat(zarnBase& node, const char* name, float value) {
  node.findParameter(name)->setFloat(value);
}
inline void setVector(zarnBase& node, const char* name, float x, float y, float z) {
  node.findParameter(name)->setVector(x, y, z);
}
inline void setColor(zarnBase& node, const char* name, float r, float g, float b, float a) {
  node.findParameter(name)->setColor(r, g, b, a);
}
