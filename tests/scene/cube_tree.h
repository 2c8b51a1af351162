// cube_tree.h: what the scene-node tests share.
//
// A flat orthographic view, and a test tree: a scene root, the nodes under
// test, a cube mesh operator, its display and a probe below the display.
// Every cube vertex carries a zero normal and the texture coordinate
// (kMeshU, kMeshV); draws first set the sentinel normal and coordinate, so
// what the probe sees tells whether the display sent the mesh's own.
//
//     class MyNodes : public scene_test::CubeTreeTest {};
//     TEST_F(MyNodes, Draws) {
//       ProbeNode* probe = build({newNode<zarnSceneLight>()});
//       sendSentinels();
//       root->update(0, 0);
//     }
#pragma once

#include <initializer_list>

#include "engine/node_arena.h"
#include "mesh/mesh_generators.h"
#include "platform/api/gl_api.h"
#include "scene/mesh_display.h"
#include "scene/probe_node.h"
#include "scene/scene.h"
#include "support/gl_context.h"

namespace scene_test {

// Values no mesh sends, set as the current normal and texture coordinate
// before each traversal: if they survive, the display did not send them.
inline constexpr GLfloat kSentinelNormal[3] = {0.25f, 0.5f, 0.75f};
inline constexpr GLfloat kSentinelUV[2] = {0.125f, 0.375f};
// The texture coordinate of every vertex of the test cube.
inline constexpr float kMeshU = 0.5f, kMeshV = 0.625f;

// An 8 x 6 orthographic view, depth -20..20, and an identity modelview.
inline void useFlatView() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-4, 4, -3, 3, -20, 20);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

class CubeTreeTest : public ormel_test::GlTest {
 protected:
  void SetUp() override {
    ormel_test::GlTest::SetUp();
    freshTree();
  }

  // A cleared frame, a new root and a new cube for the next case.
  void freshTree() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    root = newNode<zarnScene>();
    cube = newNode<zarnMeshGenCube>();
    cube->evaluate();
    for (int i = 0; i < cube->vertexCount; ++i) {
      cube->vertices[i].normal = {0, 0, 0};
      cube->vertices[i].uv = {kMeshU, kMeshV};
    }
  }

  // root -> chain[0] -> chain[1] ... -> cube -> display -> probe. The cube
  // mesh operator stands in the tree itself, as the owner of the display.
  ProbeNode* build(std::initializer_list<zarnBase*> chain) {
    zarnBase* parent = root;
    for (zarnBase* node : chain) {
      parent->addInput(node);
      parent = node;
    }
    parent->addInput(cube);
    auto* display = newNode<zarnSceneMeshDisplay>();
    cube->addInput(display);
    auto* probe = newNode<ProbeNode>();
    display->addInput(probe);
    return probe;
  }

  static void sendSentinels() {
    glNormal3fv(kSentinelNormal);
    glTexCoord2fv(kSentinelUV);
  }

  // The vertex the display sent last: the last corner of the last face.
  const MeshVertex& lastCorner() const {
    return cube->vertices[cube->faceCorners(cube->faceCount - 1)[3]];
  }

  zarnScene* root = nullptr;
  zarnMeshGenCube* cube = nullptr;
};

}  // namespace scene_test
