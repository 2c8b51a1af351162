// graph_building.h: the steps the effects build their operator graphs and
// scene trees from. A node linked with addInput becomes its parent's newest
// child, so siblings are drawn newest first.
//
//     zarnMtrlUVTexture* rock = addMaterial(root_, textures[kMountainTex]);
//     zarnBase* ground = addMesh(*addTransform(*rock, 0.0f, -8.0f, 0.0f), "golv");
//     addChild<zarnSceneMeshDisplay>(*ground);
#pragma once

#include "platform/api/gl_api.h"

#include <utility>

#include "engine/node_arena.h"
#include "engine/registry.h"
#include "engine/variable.h"
#include "scene/material.h"
#include "scene/scene_transform.h"

// A new arena node as parent's newest child.
template <class Node, class... Args>
Node* addChild(zarnBase& parent, Args&&... args) {
  auto* child = newNode<Node>(std::forward<Args>(args)...);
  parent.addInput(child);
  return child;
}

// A transform placed at (x, y, z).
inline zarnSceneTransform* addTransform(zarnBase& parent, float x, float y, float z) {
  auto* transform = addChild<zarnSceneTransform>(parent);
  setVector(*transform, "position", x, y, z);
  return transform;
}

// A material showing the GL texture.
inline zarnMtrlUVTexture* addMaterial(zarnBase& parent, GLuint texture) {
  auto* material = addChild<zarnMtrlUVTexture>(parent);
  setInt(*material, "handle", static_cast<int>(texture));
  return material;
}

// A fresh reference to the registered mesh; the first reference to a mesh
// evaluates its graph.
inline zarnBase* addMesh(zarnBase& parent, const char* name) {
  zarnBase* mesh = gRegistry.instance(name);
  parent.addInput(mesh);
  return mesh;
}
