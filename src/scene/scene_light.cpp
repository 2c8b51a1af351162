// scene_light.cpp: the light node.
#include "scene/scene_light.h"

#include "platform/api/gl_api.h"

#include "engine/node_arena.h"
#include "engine/variable.h"

namespace {

constexpr float kDefaultSpecular = 1.0f;
constexpr float kDefaultShininess = 20.0f;
constexpr int kPointLight = 1;

}  // namespace

zarnSceneLight::zarnSceneLight() : zarnScene(SceneTypeLight) {
  addParameter(newNode<zarnRTIVarInt>(), "index");
  addParameter(newNode<zarnRTIVarVector>(), "position");
  // Set here because a w of 0 would turn the default position (0, 0, 0) into a direction of zero
  // length.
  addParameter(newNode<zarnRTIVarInt>(), "spotlight")->setInt(kPointLight);
  addParameter(newNode<zarnRTIVarFloat>(), "specular")->setFloat(kDefaultSpecular);
  addParameter(newNode<zarnRTIVarFloat>(), "shininess")->setFloat(kDefaultShininess);
}

int zarnSceneLight::update(float time, float delta) {
  glEnable(GL_LIGHTING);
  // GL numbers its lights consecutively, so index 2 selects GL_LIGHT2.
  const GLenum light = GL_LIGHT0 + intParameter("index");
  glEnable(light);

  const float s = floatParameter("specular");
  const GLfloat specular[4] = {s, s, s, s};
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, floatParameter("shininess"));

  const Vec3 p = vectorParameter("position");
  const GLfloat position[4] = {p.x, p.y, p.z, static_cast<float>(intParameter("spotlight"))};
  glLightfv(light, GL_POSITION, position);

  zarnScene* r = sceneRoot();
  const int32_t savedMode = r->renderMode;
  // Assigned, not or-ed in, so the old bits can only come back from savedMode: under a mode of 3
  // the subtree sees 2, and later siblings see 3 again. The depth is a plain count, which the
  // matching decrement undoes. Displays read both through the root, so the change must enclose the
  // traversal.
  r->renderMode = RenderNormals;
  r->lightDepth += 1;
  const int children = zarnScene::update(time, delta);
  r->renderMode = savedMode;
  r->lightDepth -= 1;

  glDisable(GL_LIGHTING);
  return children;
}

void zarnSceneLight::getClassName(char* buffer, int length) {
  copyClassName("zarnSceneLight", buffer, length);
}
