// scene.h: zarnScene, the root of every scene tree and the base of its nodes.
//
// A tree is drawn by calling update(time, delta) on its root. Every node
// brackets each child in glPushAttrib/glPopAttrib, so GL state holds for
// exactly one subtree. What GL state cannot say (which vertex attributes
// a mesh must send) lives on the root as renderMode and lightDepth: lights
// and materials change them for their subtree and restore them afterwards,
// and every mesh display reads them from the root of its own tree.
//
//     auto* root = newNode<zarnScene>();
//     auto* light = newNode<zarnSceneLight>();
//     root->addInput(light);
//     light->addInput(gRegistry.instance("cube"));
//     root->update(time, delta);   // each frame, camera already set
//
// Nodes read their parameters before the base traversal updates them, so
// an animated parameter acts one frame late (its construction value on the
// first frame).
#pragma once

#include <cstdint>

#include "engine/node.h"
#include "engine/vec_math.h"

// renderMode bits: the vertex attributes every mesh display of a tree sends.
enum RenderModeBits : int32_t {
  RenderTexCoords = 1, // a texture coordinate with every vertex
  RenderNormals = 2,   // a normal with every vertex, recomputed each frame
  RenderEnvMap = 4,    // normals recomputed, uv rewritten from the normals
};

// Type codes scene node classes keep in `form`.
enum SceneNodeType : int32_t {
  SceneTypeRoot = 0,
  SceneTypeTransform = 5,
  SceneTypeMeshDisplay = 6,
  SceneTypeMaterial = 7,
  SceneTypeLight = 20,
};

class zarnScene : public zarnBase {
 public:
  zarnScene();                          // a tree root: kind 4, form 0
  explicit zarnScene(int32_t typeCode); // a scene node: kind 4, form typeCode

  void getClassName(char* buffer, int length) override;

  // A free word for the content; nothing in the system interprets it.
  virtual void setFlags(int value);
  virtual int addFlags(int bits); // returns bits
  virtual int getFlags();

  // Meaningful on a root, and 0 there outside any traversal.
  int32_t renderMode = 0;
  int32_t lightDepth = 0;

 protected:
  // The root of this node's tree, which holds the render context. Lights,
  // materials and displays belong in a tree topped by a zarnScene; in a
  // tree topped by anything else each node keeps the context on itself,
  // so nothing breaks but nothing learns from the nodes above either.
  zarnScene* sceneRoot();

 private:
  int32_t flags = 0;
};
