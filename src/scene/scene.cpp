// scene.cpp: the scene root and the flag word.
#include "scene/scene.h"

zarnScene::zarnScene() : zarnBase(NodeKindScene, SceneTypeRoot) {}

zarnScene::zarnScene(int32_t typeCode) : zarnBase(NodeKindScene, typeCode) {}

void zarnScene::getClassName(char* buffer, int length) {
  copyClassName("zarnScene", buffer, length);
}

void zarnScene::setFlags(int value) { flags = value; }

int zarnScene::addFlags(int bits) {
  flags |= bits;
  return bits;
}

int zarnScene::getFlags() { return flags; }

zarnScene* zarnScene::sceneRoot() {
  // root() hands back the base node type, so the cast tests whether the top is a zarnScene; when
  // it is not, this node stands in and callers never receive null.
  auto* top = dynamic_cast<zarnScene*>(root());
  return top != nullptr ? top : this;
}
