// mesh_display.h: draws the mesh of the node it stands under.
//
//     auto* cube = gRegistry.instance("cube");   // a reference node
//     transform->addInput(cube);
//     cube->addInput(newNode<zarnSceneMeshDisplay>());
//
// The owner (or, for a reference node, its target) must be a mesh
// operator; anything else draws nothing, and the display's own children
// are still visited. What is sent per corner follows the root's renderMode
// AND 3, read again for every face:
//
//     0  position               2  normal, position
//     1  uv, position           3  uv, normal, position
//
// With RenderNormals or RenderEnvMap set the normals are recomputed first;
// with RenderEnvMap every vertex's uv becomes ((n.x + 1) / 2, (n.y + 1) / 2)
// and stays in the mesh. No colour is sent.
#pragma once

#include "scene/scene.h"

class zarnSceneMeshDisplay : public zarnScene {
 public:
  zarnSceneMeshDisplay();
  int update(float time, float delta) override;
  void getClassName(char* buffer, int length) override;
};
