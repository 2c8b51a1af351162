// The typed access of the six variable classes and the two animations.
#include "engine/variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine/each_variable.h"
#include "engine/node_arena.h"
#include "engine/portable_math.h"
#include "engine/vec_equality.h"

namespace {

Vec3 vec(const Vec3* v) { return v != nullptr ? *v : Vec3{-99, -99, -99}; }


// The names of a node's parameters, head first.
std::string parameterNames(zarnBase& node) {
  std::string names;
  for (zarnBase* p = node.parameters; p != nullptr; p = p->next) {
    names += std::string(static_cast<Variable*>(p)->name.get()) + " ";
  }
  return names;
}

TEST(VariableConstruction, CodesValuesAndOwnParameters) {
  struct Case {
    Variable* variable;
    int32_t form;
    const char* parameters;  // head first
  };
  EachVariable vars;
  auto& [i, f, v, c, sine, vectorAdd] = vars;
  for (Case k : {Case{&i, 19, ""}, Case{&f, 17, ""}, Case{&v, 18, ""}, Case{&c, 21, ""},
                 Case{&sine, 17, "origin radius "}, Case{&vectorAdd, 18, "add origin "}}) {
    EXPECT_EQ(k.variable->kind, NodeKindVariable);
    EXPECT_EQ(k.variable->form, k.form);
    EXPECT_EQ(k.variable->name, nullptr);
    EXPECT_EQ(parameterNames(*k.variable), k.parameters);
  }
  EXPECT_EQ(i.getInt(), 0);
  EXPECT_EQ(f.getFloat(), 0.0f);
  EXPECT_EQ(vec(v.getVector()), (Vec3{0, 0, 0}));
  Color4 out{};
  EXPECT_EQ(*c.getColor(&out), (Color4{0.75f, 0.75f, 0.75f, 1.0f}));
  EXPECT_EQ(sine.getFloat(), 0.0f);
  EXPECT_EQ(vec(vectorAdd.getVector()), (Vec3{0, 0, 0}));
  // The animations' own parameters are constants starting at zero.
  EXPECT_EQ(vec(vectorAdd.findParameter("add")->getVector()), (Vec3{0, 0, 0}));
  EXPECT_EQ(sine.findParameter("radius")->getFloat(), 0.0f);
}

// Every wrong-typed call on every class: getters give 0, 0.0 or null,
// setters return their argument or null, and the held value is unchanged.
TEST(VariableAccess, WrongTypedCallsChangeNothing) {
  EachVariable vars;
  auto& [i, f, v, c, sine, vectorAdd] = vars;
  i.setInt(8);
  f.setFloat(2.5f);
  v.setVector(1, 2, 3);
  c.setColor(0.1f, 0.2f, 0.3f, 0.4f);
  Variable* all[] = {&i, &f, &v, &c, &sine, &vectorAdd};

  for (Variable* var : all) {
    char name[32];
    var->getClassName(name, sizeof name);
    SCOPED_TRACE(name);
    const bool holdsInt = var == &i;
    const bool holdsFloat = var == &f;  // the sine has no float setter
    const bool holdsVector = var == &v; // the vector add has no setter
    const bool holdsColor = var == &c;
    if (!holdsInt) {
      EXPECT_EQ(var->setInt(5), 5);
      EXPECT_EQ(var->getInt(), 0);
    }
    if (!holdsFloat) {
      EXPECT_EQ(var->setFloat(1.0f), 1.0f);
    }
    if (!holdsFloat && var != &sine) {
      EXPECT_EQ(var->getFloat(), 0.0f);
    }
    if (!holdsVector) {
      EXPECT_EQ(var->setVector(7, 8, 9), nullptr);
    }
    if (!holdsVector && var != &vectorAdd) {
      EXPECT_EQ(var->getVector(), nullptr);
    }
    if (!holdsColor) {
      EXPECT_EQ(var->setColor(1, 1, 1, 1), nullptr);
      Color4 untouched{9, 9, 9, 9};
      EXPECT_EQ(var->getColor(&untouched), nullptr);
      EXPECT_EQ(untouched, (Color4{9, 9, 9, 9}));
    }
  }
  EXPECT_EQ(i.getInt(), 8);
  EXPECT_EQ(f.getFloat(), 2.5f);
  EXPECT_EQ(vec(v.getVector()), (Vec3{1, 2, 3}));
  Color4 out{};
  EXPECT_EQ(c.getColor(&out), &out);
  EXPECT_EQ(out, (Color4{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(sine.getFloat(), 0.0f);
  EXPECT_EQ(vec(vectorAdd.getVector()), (Vec3{0, 0, 0}));
}

TEST(VariableAccess, SettersReturnTheStoredValue) {
  zarnRTIVarInt i;
  zarnRTIVarFloat f;
  zarnRTIVarVector v;
  zarnRTIVarColor c;
  EXPECT_EQ(i.setInt(-3), -3);
  EXPECT_EQ(f.setFloat(0.25f), 0.25f);
  EXPECT_EQ(v.setVector(1, 2, 3), v.getVector());
  Color4* stored = c.setColor(2, 1.5f, 0.25f, 1);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(*stored, (Color4{2, 1.5f, 0.25f, 1}));
}

// Owners keep the pointer getVector gives them and read it every frame.
TEST(VariableAccess, VectorPointerIsStableAndShowsLaterValues) {
  zarnRTIVarVector v;
  const Vec3* kept = v.getVector();
  v.setVector(4, 5, 6);
  EXPECT_EQ(v.getVector(), kept);
  EXPECT_EQ(*kept, (Vec3{4, 5, 6}));

  zarnRTIVarVectorAdd moving;
  const Vec3* keptMoving = moving.getVector();
  moving.findParameter("add")->setVector(1, 0, 0);
  moving.update(3.0f, 0.0f);
  EXPECT_EQ(moving.getVector(), keptMoving);
  EXPECT_EQ(*keptMoving, (Vec3{3, 0, 0}));
}

TEST(VariableAnimation, VectorAddIsOriginPlusAddTimesTime) {
  zarnRTIVarVectorAdd spin;
  spin.findParameter("add")->setVector(1, 2, 3);
  spin.findParameter("origin")->setVector(10, 0, 0);
  EXPECT_EQ(vec(spin.getVector()), (Vec3{0, 0, 0}));  // until the first update
  spin.update(2.0f, 0.5f);
  EXPECT_EQ(vec(spin.getVector()), (Vec3{12, 4, 6}));
  spin.update(0.0f, 7.0f);  // delta plays no part
  EXPECT_EQ(vec(spin.getVector()), (Vec3{10, 0, 0}));
  // The value is origin + add * time rounded in floats, in that order.
  spin.findParameter("add")->setVector(0.1f, 0.0f, 0.0f);
  spin.findParameter("origin")->setVector(0.3f, 0, 0);
  spin.update(3.0f, 0.0f);
  EXPECT_EQ(spin.getVector()->x, 0.1f * 3.0f + 0.3f);
}

TEST(VariableAnimation, FloatSinSwingsAroundOrigin) {
  zarnRTIVarFloatSin wave;
  wave.findParameter("origin")->setFloat(5.0f);
  wave.findParameter("radius")->setFloat(2.0f);
  struct Case {
    float time;
    float expected;
  };
  const float halfPi = std::numbers::pi_v<float> / 2.0f;
  for (Case c : {Case{0.0f, 5.0f}, Case{halfPi, 7.0f}, Case{-halfPi, 3.0f},
                 Case{1.0f, 5.0f + pmath::sin(1.0f) * 2.0f}}) {
    wave.update(c.time, 1.0f);
    EXPECT_EQ(wave.getFloat(), c.expected) << c.time;
  }

  wave.findParameter("radius")->setFloat(0.0f);
  for (float time : {0.0f, 1.0f, 123.25f}) {
    wave.update(time, 0.0f);
    EXPECT_EQ(wave.getFloat(), 5.0f) << time;
  }
}

// The content animates a transform's rotation this way: the new variable
// takes the old one's place and is found under its name.
TEST(VariableAnimation, ReplacingAConstantWithAnAnimation) {
  zarnBase transform;
  transform.addParameter(newNode<zarnRTIVarVector>(), "rotation")->setVector(1, 1, 1);
  auto* spin = newNode<zarnRTIVarVectorAdd>();
  spin->findParameter("add")->setVector(0, 45, 0);
  transform.replaceParameter(spin, "rotation");
  transform.updateParameters(2.0f, 0.0f);
  EXPECT_EQ(vec(transform.findParameter("rotation")->getVector()), (Vec3{0, 90, 0}));
  EXPECT_EQ(spin->owner, &transform);
}

}  // namespace
