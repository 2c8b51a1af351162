// scene_transform.h: the modelview and texture-matrix nodes of a tree.
//
//     auto* t = newNode<zarnSceneTransform>();
//     t->findParameter("position")->setVector(4.0f, 0.0f, 0.0f);
//     t->findParameter("rotation")->setVector(0.0f, 90.0f, 0.0f); // degrees
//
// zarnSceneTransform: glTranslate(position), then the rotations about z, y
// and x in that call order, so x turns the vertices first; its subtree is
// drawn between glPushMatrix and glPopMatrix.
//
// zarnSceneUVTransform: loads a translation by its "position" into the
// texture matrix for its subtree and leaves the texture matrix at identity
// afterwards (not at what it was). Its "rotation" is kept for the content
// but not applied.
#pragma once

#include "scene/scene.h"

class zarnSceneTransform : public zarnScene {
 public:
  zarnSceneTransform(); // "position" (0, 0, 0), "rotation" (0, 0, 0)
  int update(float time, float delta) override;
  void getClassName(char* buffer, int length) override;
};

class zarnSceneUVTransform : public zarnScene {
 public:
  zarnSceneUVTransform(); // "position" (0, 0, 0), "rotation" (0, 0, 0)
  int update(float time, float delta) override;
  void getClassName(char* buffer, int length) override;
};
