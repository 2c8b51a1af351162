/*
 * Checks how scene nodes change the render state for the nodes below them, by building small
 * trees, updating them and reading what a ProbeNode recorded from inside. Tests that count
 * triangles run the root through draw(), which sends sentinel values first and then updates inside
 * a feedback capture; others update a top node of their own. The sightings hold the state during
 * the update, while queries made after it show what was put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "engine/node_arena.h"
#include "engine/variable.h"
#include "mesh/mesh_generators.h"
#include "platform/api/gl_api.h"
#include "scene/cube_tree.h"
#include "scene/feedback.h"
#include "scene/mesh_display.h"
#include "scene/probe_node.h"
#include "scene/scene.h"
#include "scene/scene_light.h"
#include "scene/scene_transform.h"
#include "support/gl_context.h"

namespace {

using namespace scene_test;

class SceneNodes : public CubeTreeTest {
 protected:
  void SetUp() override {
    CubeTreeTest::SetUp();
    useFlatView();
    // With culling on, faces turned away from the eye would be dropped before feedback, and the
    // count would fall short of the cube's 12 triangles.
    glDisable(GL_CULL_FACE);
  }

  // Returns the number of polygons that one update of the root sends to feedback. The sentinels go
  // first, so a current normal or texture coordinate that still holds them afterwards shows that
  // the display sent none of its own.
  int draw(float time = 0.0f) {
    sendSentinels();
    return captureFeedback([&] { root->update(time, 0.0f); }).polygons;
  }
};

// Six quad faces, each handed to feedback as two triangles: 6 * 2 = 12.
constexpr int kCubeTriangles = 12;

TEST_F(SceneNodes, DisplayUnderTheRootSendsPositionsOnly) {
  ORMEL_NEEDS_GL_FEEDBACK();
  ProbeNode* probe = build({});
  EXPECT_EQ(draw(), kCubeTriangles);
  // An ASSERT, because reading sightings[0] of an empty vector would be undefined.
  ASSERT_EQ(probe->sightings.size(), 1u);
  const Sighting& s = probe->sightings[0];
  EXPECT_EQ(s.renderMode, 0);
  EXPECT_EQ(s.lightDepth, 0);
  EXPECT_FALSE(s.lighting);
  // The sentinels have survived the draw, so neither normals nor texture coordinates were sent.
  EXPECT_EQ(s.normal[0], kSentinelNormal[0]);
  EXPECT_EQ(s.normal[2], kSentinelNormal[2]);
  EXPECT_EQ(s.texCoord[0], kSentinelUV[0]);
  EXPECT_EQ(s.texCoord[1], kSentinelUV[1]);
  // Without lighting nothing needs normals, so none were computed.
  EXPECT_EQ(lastCorner().normal.x, 0.0f);
}

TEST_F(SceneNodes, DisplayUnderALightSendsRecomputedNormalsOnly) {
  ORMEL_NEEDS_GL_FEEDBACK();
  ProbeNode* probe = build({newNode<zarnSceneLight>()});
  EXPECT_EQ(draw(), kCubeTriangles);
  ASSERT_EQ(probe->sightings.size(), 1u);
  const Sighting& s = probe->sightings[0];
  EXPECT_EQ(s.renderMode, RenderNormals);
  EXPECT_EQ(s.lightDepth, 1);
  EXPECT_TRUE(s.lighting);
  // A box corner's normal points out along the diagonal.
  const Vec3 n = lastCorner().normal;
  // The diagonal (1, 1, 1) has length sqrt(3), so each component of the unit normal is 1 /
  // sqrt(3), about 0.577. The signs depend on which corner comes last, hence the fabs below.
  const float k = 1.0f / std::sqrt(3.0f);
  EXPECT_NEAR(std::fabs(n.x), k, 1e-6);
  EXPECT_NEAR(std::fabs(n.y), k, 1e-6);
  EXPECT_NEAR(std::fabs(n.z), k, 1e-6);
  // Compared exactly: the probe reads the current normal right after the mesh, so it must be the
  // last corner's value, passed through GL unchanged.
  EXPECT_EQ(s.normal[0], n.x);
  EXPECT_EQ(s.normal[1], n.y);
  EXPECT_EQ(s.normal[2], n.z);
  EXPECT_EQ(s.texCoord[0], kSentinelUV[0]);
  EXPECT_EQ(s.texCoord[1], kSentinelUV[1]);
}

TEST_F(SceneNodes, NestedLightsCountDepthAndRestoreEverything) {
  ORMEL_NEEDS_GL_FEEDBACK();
  auto* outer = newNode<zarnSceneLight>();
  auto* inner = newNode<zarnSceneLight>();
  // A separate index gives each light its own GL light, so the callback can tell that both are on
  // at once.
  inner->findParameter("index")->setInt(1);
  ProbeNode* probe = build({outer, inner});
  // Runs inside the probe's update, the only moment at which both lights are on.
  probe->onUpdate = [] {
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  };
  root->renderMode = RenderTexCoords | RenderEnvMap;  // replaced, not kept
  draw();
  ASSERT_EQ(probe->sightings.size(), 1u);
  EXPECT_EQ(probe->sightings[0].lightDepth, 2);
  EXPECT_EQ(probe->sightings[0].renderMode, RenderNormals);
  // The mode set before the draw is back, and the depth has gone from 2 to 0 again.
  EXPECT_EQ(root->renderMode, RenderTexCoords | RenderEnvMap);
  EXPECT_EQ(root->lightDepth, 0);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}

TEST_F(SceneNodes, LightSetsItsParametersOnItsGlLight) {
  struct Case {
    int index, spotlight;
    Vec3 position;
  };
  const Case cases[] = {
      {0, 0, {0, 1, 0}},  // directional, shining along -y
      {2, 1, {3, -4, 5}}, // point light
  };
  for (const Case& c : cases) {
    auto* light = newNode<zarnSceneLight>();
    light->findParameter("index")->setInt(c.index);
    light->findParameter("spotlight")->setInt(c.spotlight);
    light->findParameter("position")->setVector(c.position.x, c.position.y, c.position.z);
    light->findParameter("specular")->setFloat(0.5f);
    light->findParameter("shininess")->setFloat(7.0f);
    auto* probe = newNode<ProbeNode>();
    light->addInput(probe);
    // Each case gets a fresh tree, so the light of the previous case is not lit again.
    auto* tree = newNode<zarnScene>();
    tree->addInput(light);
    // GL defines GL_LIGHTi as GL_LIGHT0 + i, so index 2 is checked on GL_LIGHT2.
    const GLenum gl = GL_LIGHT0 + c.index;
    // Capturing by reference is fine here because the callback runs only in the tree->update
    // below, while c and gl are still alive.
    probe->onUpdate = [&] {
      EXPECT_TRUE(glIsEnabled(gl));
      GLfloat p[4], specular[4], shininess = 0;
      glGetLightfv(gl, GL_POSITION, p);  // eye space; the modelview is identity
      EXPECT_EQ(p[0], c.position.x);
      EXPECT_EQ(p[1], c.position.y);
      EXPECT_EQ(p[2], c.position.z);
      // The spotlight value ends up as the w of the position: 0 makes it a direction, 1 a point.
      EXPECT_EQ(p[3], static_cast<float>(c.spotlight));
      glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
      glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
      EXPECT_EQ(specular[0], 0.5f);
      // The one specular float fills alpha as well as red.
      EXPECT_EQ(specular[3], 0.5f);
      EXPECT_EQ(shininess, 7.0f);
    };
    tree->update(0.0f, 0.0f);
    // Without this check, a probe that was never visited would skip the expectations in the
    // callback and the case would still pass.
    EXPECT_EQ(probe->sightings.size(), 1u);
  }
}

TEST_F(SceneNodes, DisplayOfANonMeshDrawsNothingButVisitsItsChildren) {
  ORMEL_NEEDS_GL_FEEDBACK();
  auto* notAMesh = newNode<zarnScene>(SceneTypeTransform);
  root->addInput(notAMesh);
  auto* display = newNode<zarnSceneMeshDisplay>();
  notAMesh->addInput(display);
  auto* probe = newNode<ProbeNode>();
  display->addInput(probe);
  auto* orphan = newNode<zarnSceneMeshDisplay>();  // no owner at all
  EXPECT_EQ(draw(), 0);
  // Updated directly, since no tree reaches it.
  EXPECT_EQ(captureFeedback([&] { orphan->update(0, 0); }).polygons, 0);
  EXPECT_EQ(probe->sightings.size(), 1u);
}

// Where the modelview inside a transform sends a unit axis.
Vec3 mapAxis(const GLfloat* m, int axis) {
  // GL matrices are stored by column, so the image of an axis is its column: axis 1 reads m[4],
  // m[5] and m[6].
  return {m[4 * axis], m[4 * axis + 1], m[4 * axis + 2]};
}

TEST_F(SceneNodes, TransformTranslatesThenRotatesXFirst) {
  struct Case {
    Vec3 rotation;
    int axis;
    Vec3 image;
  };
  const Case cases[] = {
      {{90, 0, 0}, 1, {0, 0, 1}},   // x: +y to +z
      {{0, 0, 90}, 0, {0, 1, 0}},   // z: +x to +y
      {{0, 90, 0}, 2, {1, 0, 0}},   // y: +z to +x
      {{90, 0, 90}, 1, {0, 0, 1}},  // x first: +y to +z, which z keeps
      {{90, 0, 90}, 0, {0, 1, 0}},  // +x unmoved by x, then z turns it to +y
  };
  for (const Case& c : cases) {
    auto* transform = newNode<zarnSceneTransform>();
    transform->findParameter("position")->setVector(1, 2, 3);
    transform->findParameter("rotation")->setVector(c.rotation.x, c.rotation.y, c.rotation.z);
    auto* probe = newNode<ProbeNode>();
    transform->addInput(probe);
    transform->update(0, 0);
    ASSERT_EQ(probe->sightings.size(), 1u);
    const GLfloat* m = probe->sightings[0].modelview;
    const Vec3 image = mapAxis(m, c.axis);
    EXPECT_NEAR(image.x, c.image.x, 1e-6);
    EXPECT_NEAR(image.y, c.image.y, 1e-6);
    EXPECT_NEAR(image.z, c.image.z, 1e-6);
    // The position arrives unrotated, so the translation is outermost. Were the rotation applied
    // outside it, {90, 0, 0} would turn (1, 2, 3) into (1, -3, 2).
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(after[12], 0.0f) << "the transform did not pop its matrix";
  }
}

TEST_F(SceneNodes, AnimatedRotationActsOneFrameLate) {
  auto* transform = newNode<zarnSceneTransform>();
  auto* spin = newNode<zarnRTIVarVectorAdd>();
  spin->findParameter("add")->setVector(0, 0, 30);  // degrees per second
  // The adder takes the place of the plain rotation value, so the transform reads its angle from a
  // node that changes with each update.
  transform->replaceParameter(spin, "rotation");
  auto* probe = newNode<ProbeNode>();
  transform->addInput(probe);
  // A delta of one second makes each step 30 degrees.
  for (float time : {1.0f, 2.0f, 3.0f}) transform->update(time, 1.0f);
  ASSERT_EQ(probe->sightings.size(), 3u);
  // The frame at time t turns by the angle computed at the previous frame.
  const float expectedDegrees[3] = {0, 30, 60};
  for (int k = 0; k < 3; ++k) {
    // The first column is the image of +x, (cos a, sin a, 0) for a turn about z, so atan2 gives
    // the angle back. At 60 degrees it is (0.5, 0.866).
    const float angle = std::atan2(probe->sightings[k].modelview[1], probe->sightings[k].modelview[0]);
    EXPECT_NEAR(angle * 180.0f / static_cast<float>(M_PI), expectedDegrees[k], 1e-4) << "frame " << k;
  }
}

TEST_F(SceneNodes, UVTransformLeavesTheTextureMatrixAtIdentity) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // With this scale in place, a node that only multiplied onto the current matrix would show 2 on
  // the diagonal inside.
  glScalef(2, 2, 2);  // set by something above
  glMatrixMode(GL_MODELVIEW);
  auto* uv = newNode<zarnSceneUVTransform>();
  uv->findParameter("position")->setVector(0.25f, 0.5f, 0);
  uv->findParameter("rotation")->setVector(0, 0, 45);  // kept, not applied
  auto* probe = newNode<ProbeNode>();
  uv->addInput(probe);
  uv->update(0, 0);

  ASSERT_EQ(probe->sightings.size(), 1u);
  const GLfloat* inside = probe->sightings[0].textureMatrix;
  // Stored by column, so the offset sits in elements 12 and 13. An applied rotation of 45 degrees
  // would show in elements 0, 1, 4 and 5.
  const GLfloat translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25f, 0.5f, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(inside[i], translation[i]) << "element " << i;

  GLfloat after[16];
  glGetFloatv(GL_TEXTURE_MATRIX, after);
  // Elements 0, 5, 10 and 15 are the diagonal. The result is the identity and not the scale by 2
  // set before the update: the node resets the matrix and does not restore it.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
  // If the mode stayed on GL_TEXTURE, later modelview calls would change the texture matrix
  // instead.
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

}  // namespace
