// probe_node.h: a scene node that records what its place in a tree sees.
//
// Put it below the node under test (below a mesh display it runs right
// after the mesh was drawn) and each update records the render context
// of the root and the GL state that matters to the scene nodes.
#pragma once

#include <functional>
#include <vector>

#include "platform/api/gl_api.h"
#include "scene/scene.h"

namespace scene_test {

struct Sighting {
  int renderMode;
  int lightDepth;
  bool lighting;
  GLfloat normal[3];    // current normal: the last one a display sent
  GLfloat texCoord[4];  // current texture coordinate of unit 0
  GLfloat modelview[16];
  GLfloat textureMatrix[16];
};

class ProbeNode : public zarnScene {
 public:
  ProbeNode() : zarnScene(SceneTypeMeshDisplay) {}

  int update(float time, float delta) override {
    Sighting s{};
    auto* top = static_cast<zarnScene*>(root());
    s.renderMode = top->renderMode;
    s.lightDepth = top->lightDepth;
    s.lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    glGetFloatv(GL_CURRENT_NORMAL, s.normal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, s.texCoord);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    glGetFloatv(GL_TEXTURE_MATRIX, s.textureMatrix);
    sightings.push_back(s);
    if (onUpdate) onUpdate();
    return zarnScene::update(time, delta);
  }

  std::vector<Sighting> sightings;
  std::function<void()> onUpdate;  // reads more GL state where it matters
};

}  // namespace scene_test
