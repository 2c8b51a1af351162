// scene_light.h: a GL light for the subtree below it.
//
//     auto* sun = newNode<zarnSceneLight>();
//     sun->findParameter("position")->setVector(0.0f, 1.0f, 0.0f);
//     sun->findParameter("spotlight")->setInt(0);  // directional, along -y
//
// Parameters: "index" (GL_LIGHT0 + index, 0), "position" ((0, 0, 0), taken
// through the current modelview as GL does), "spotlight" (the homogeneous
// w of the position: 1 a point light, 0 a direction; default 1),
// "specular" (grey level of the front material's specular colour, 1.0),
// "shininess" (20.0). Everything else keeps GL's defaults.
//
// While its subtree is drawn the light sets the root's renderMode to
// exactly RenderNormals (meshes send normals and nothing else unless a
// material below adds texture coordinates) and counts itself in
// lightDepth; both are restored afterwards and lighting is switched off.
#pragma once

#include "scene/scene.h"

class zarnSceneLight : public zarnScene {
 public:
  zarnSceneLight();
  int update(float time, float delta) override;
  void getClassName(char* buffer, int length) override;
};
