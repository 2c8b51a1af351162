// scene_transform.cpp: modelview and texture-matrix transforms.
#include "scene/scene_transform.h"

#include "platform/api/gl_api.h"

#include "engine/node_arena.h"
#include "engine/variable.h"

namespace {

void addVectorParameters(zarnBase* node) {
  node->addParameter(newNode<zarnRTIVarVector>(), "position");
  node->addParameter(newNode<zarnRTIVarVector>(), "rotation");
}

}  // namespace

zarnSceneTransform::zarnSceneTransform() : zarnScene(SceneTypeTransform) {
  addVectorParameters(this);
}

int zarnSceneTransform::update(float time, float delta) {
  // The attribute brackets around each child do not save matrix contents, so the node needs its
  // own push and pop to keep its transform from its siblings.
  glPushMatrix();
  // Copies: the traversal below updates the variables, and this frame must
  // use the values they had before it.
  const Vec3 p = vectorParameter("position");
  const Vec3 r = vectorParameter("rotation");
  // GL applies the last call to the vertices first. With position (4, 0, 0) and rotation (0, 90,
  // 0), the vertex (1, 0, 0) turns to (0, 0, -1) and then moves to (4, 0, -1).
  glTranslatef(p.x, p.y, p.z);
  glRotatef(r.z, 0.0f, 0.0f, 1.0f);
  glRotatef(r.y, 0.0f, 1.0f, 0.0f);
  glRotatef(r.x, 1.0f, 0.0f, 0.0f);
  const int children = zarnScene::update(time, delta);
  glPopMatrix();
  return children;
}

void zarnSceneTransform::getClassName(char* buffer, int length) {
  copyClassName("zarnSceneTransform", buffer, length);
}

zarnSceneUVTransform::zarnSceneUVTransform() : zarnScene(SceneTypeTransform) {
  addVectorParameters(this);
}

int zarnSceneUVTransform::update(float time, float delta) {
  const Vec3 p = vectorParameter("position");
  // The mode returns to modelview before the traversal, because transforms below push and multiply
  // whichever matrix is current. Loading identity first makes a nested node replace an outer
  // translation, not add to it.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glTranslatef(p.x, p.y, p.z);
  glMatrixMode(GL_MODELVIEW);
  const int children = zarnScene::update(time, delta);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  return children;
}

void zarnSceneUVTransform::getClassName(char* buffer, int length) {
  copyClassName("zarnSceneUVTransform", buffer, length);
}
