// end_of_intro_effect.h: effect 6, the closing scene, which uses the whole
// engine at once.
//
// init builds seven texture operators and uploads four of them,
//
//     checker   black and white squares of 32 pixels
//     difdist   a three-layer cloud, distorted by its own brightness
//     difadd    a soft light spot times difdist
//     marble    a blue-white marble, embossed (registered over the
//               library's "marble", which it hides from then on)
//
// eleven mesh operators registered as four meshes,
//
//     st_golv    80 x 80 plane, 16 x 16 grid, lifted by difadd (relief 10)
//     st_sphere  sphere of radius 40 with a spherical map, the sky
//     st_finkub  cube of half side 0.8, subdivided three times
//     st_pelare  cylinder r 2, h 16, roughened, with a cylindrical map
//
// and a tree registered as "st_scene" (children newest first, so the
// pillars are drawn first and the floor last):
//
//     root
//       zarnSceneLight (moved to the eye every frame)
//         material (marble) -> 4 transforms at (+-12, -8, +-12) -> st_pelare
//         transform (0, 8, 0), tumbling -> material (difdist, from normals)
//           -> st_finkub -> zarnMeshMagnet, pulsing -> display
//         transform -> material (difadd, unlit, inside faces) -> st_sphere
//         material (checker) -> transform (0, -8, 0) -> st_golv
//
// render fades the unlit sky in from black, flies the camera around the
// centre on a Lissajous-like path, draws the tree and a ring of 128
// additive sprites orbiting the vertical axis. The main loop sets the
// projection (80 degrees, 1 to 1000) beforehand.
#pragma once

#include "platform/api/gl_api.h"

#include "effects/effect.h"
#include "engine/vec_math.h"
#include "scene/scene.h"

class Texture;

struct RingSprite {
  Vec3 position;
  float size;
};

// An uploaded texture, its operator and the name it is registered under.
struct BigSceneTexture {
  const char* name;
  Texture* image;
  GLuint handle;
};

class EndOfIntroEffect : public Effect {
 public:
  static constexpr int kRingSize = 128;
  static constexpr int kUploadCount = 4;

  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;

  // The eye at absolute time t; it looks at the origin with +y up.
  static Vec3 eye(float time);
  // Sprite k of the ring at absolute time t.
  RingSprite ringSprite(int k, float time) const;

  // The four uploads, in upload order: checker, difadd, difdist, marble.
  BigSceneTexture uploadedTexture(int index) const;

  float fadeLevel() const { return fadeLevel_; }
  float ringRadius(int k) const { return ringRadius_[k]; }
  float ringHeight(int k) const { return ringHeight_[k]; }
  zarnScene& sceneRoot() { return root_; }

 private:
  void buildTextures();
  void buildMeshes();
  void buildTree();

  zarnScene root_;
  zarnScene* sceneLight_ = nullptr;
  GLuint spriteTexture_ = 0;
  float ringRadius_[kRingSize] = {};
  float ringHeight_[kRingSize] = {};
  float fadeLevel_ = 0.0f;
  GLuint checkerTexture_ = 0;
  GLuint difaddTexture_ = 0;
  GLuint difdistTexture_ = 0;
  GLuint marbleTexture_ = 0;
};

extern EndOfIntroEffect gEndOfIntroEffect;
