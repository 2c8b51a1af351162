// The update traversal in a real GL context: parameters first, every
// child inside its own attribute push and pop.
#include <gtest/gtest.h>

#include <vector>

#include "engine/node.h"
#include "engine/node_arena.h"
#include "engine/variable.h"
#include "platform/api/gl_api.h"
#include "support/gl_context.h"

namespace {

GLint attribDepth() {
  GLint depth = -1;
  glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
  return depth;
}

// What a child saw when it was updated, and a state change it leaves behind.
struct Visit {
  const char* who;
  GLint depth;
  bool depthTestOn;
  float time, delta;
};

class RecordingChild : public zarnBase {
 public:
  RecordingChild(const char* who, std::vector<Visit>* visits) : who(who), visits(visits) {}
  int update(float time, float delta) override {
    visits->push_back({who, attribDepth(), glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, time, delta});
    glEnable(GL_DEPTH_TEST);  // undone before the next sibling
    if (grow != nullptr) {
      zarnBase* late = grow;
      grow = nullptr;
      owner->addInput(late);
    }
    return zarnBase::update(time, delta);
  }
  const char* who;
  std::vector<Visit>* visits;
  zarnBase* grow = nullptr;  // added to the owner during this child's update
};

class NodeUpdate : public ormel_test::GlTest {};

TEST_F(NodeUpdate, ChildrenSeeTheParentStateAndTheirChangesAreUndone) {
  std::vector<Visit> visits;
  zarnBase parent;
  RecordingChild a("a", &visits), b("b", &visits), grandchild("g", &visits);
  parent.addInput(&a);
  parent.addInput(&b);  // b is input 0, visited first
  a.addInput(&grandchild);

  glDisable(GL_DEPTH_TEST);
  const GLint base = attribDepth();
  EXPECT_EQ(parent.update(1.5f, 0.25f), 2);
  EXPECT_EQ(attribDepth(), base);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  ASSERT_EQ(visits.size(), 3u);
  EXPECT_STREQ(visits[0].who, "b");
  EXPECT_EQ(visits[0].depth, base + 1);
  EXPECT_FALSE(visits[0].depthTestOn);
  EXPECT_STREQ(visits[1].who, "a");
  EXPECT_EQ(visits[1].depth, base + 1);
  EXPECT_FALSE(visits[1].depthTestOn);  // b's change did not leak
  EXPECT_STREQ(visits[2].who, "g");
  EXPECT_EQ(visits[2].depth, base + 2);
  EXPECT_TRUE(visits[2].depthTestOn);   // a's state reaches its child
  for (const Visit& v : visits) {
    EXPECT_EQ(v.time, 1.5f);
    EXPECT_EQ(v.delta, 0.25f);
  }
}

TEST_F(NodeUpdate, ParametersAreUpdatedOutsideTheBrackets) {
  zarnBase leaf;
  auto* wave = newNode<zarnRTIVarFloatSin>();
  wave->findParameter("origin")->setFloat(5.0f);
  wave->findParameter("radius")->setFloat(2.0f);
  leaf.addParameter(wave, "power");
  const GLint base = attribDepth();
  EXPECT_EQ(leaf.update(0.0f, 0.0f), 0);
  EXPECT_EQ(attribDepth(), base);
  EXPECT_EQ(leaf.findParameter("power")->getFloat(), 5.0f);
}

// The input count is read again before every step: an input added during
// the traversal is counted and every position up to the new end is visited.
TEST_F(NodeUpdate, InputsAddedDuringTheTraversalAreCounted) {
  std::vector<Visit> visits;
  zarnBase parent;
  RecordingChild a("a", &visits), b("b", &visits), late("late", &visits);
  parent.addInput(&a);
  parent.addInput(&b);
  b.grow = &late;  // list becomes late, b, a after b's visit
  EXPECT_EQ(parent.update(0.0f, 0.0f), 3);
  std::vector<const char*> order;
  for (const Visit& v : visits) order.push_back(v.who);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_STREQ(order[0], "b");
  EXPECT_STREQ(order[1], "b");  // position 1 is now b
  EXPECT_STREQ(order[2], "a");
}

}  // namespace
