// travelling_cubes_effect.h: effect 2, a row of tumbling textured cubes with
// a glowing sprite on every corner, passed by a travelling camera.
//
// init builds the mesh graph "cube" (box -> unique -> fixed-corner UV map)
// and a tree under the effect's own root:
//
//     root
//       zarnMtrlUVTexture ("cTexture")
//         16 x zarnSceneTransform, x = 28, 24, ..., -32, each turning at
//              its own random rate (a zarnRTIVarVectorAdd "rotation")
//           reference to "cube"
//             zarnSceneMeshDisplay
//             VertexSpriteNode ("blueflare", size 1)
//
// render switches lighting off and draws the tree; the main loop sets the
// camera and captures the picture for its echo layers. The attitudes
// depend on absolute time, not on how long the effect has been shown.
#pragma once

#include "platform/api/gl_api.h"

#include "effects/effect.h"
#include "scene/scene.h"

// Draws an additive sprite on every vertex of its owner's mesh (through a
// reference node if the owner is one), in the mesh's own coordinates so
// the sprites follow the current transform. An owner that is no mesh
// draws nothing.
class VertexSpriteNode : public zarnScene {
 public:
  VertexSpriteNode(float size, GLuint texture);
  int update(float time, float delta) override;

  float spriteSize;
  GLuint spriteTexture;
};

class TravellingCubesEffect : public Effect {
 public:
  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;

  // The effect's tree, for inspection.
  zarnScene& sceneRoot() { return root_; }

 private:
  zarnScene root_;
  float spriteSize_ = 0.0f;
  GLuint spriteTexture_ = 0;
};

extern TravellingCubesEffect gTravellingCubesEffect;
