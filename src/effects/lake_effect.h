// lake_effect.h: effect 0, the opening: a camera sweeping over a fogged
// terrain with a lake hovering above it, while the credits fade in.
//
// init builds two mesh graphs (global operators), registered "golv" and
// then "lake":
//
//     golv  plane 15000 -> 6 subdivisions -> planar UV map (22500)
//           -> UV distort lifting each vertex by up to 4000 times the
//              brightness of "uvdistcloud": the terrain relief
//     lake  plane 15000 -> 3 subdivisions -> planar UV map (2500)
//
// and a tree under the effect's own root (children newest first, so the
// terrain is drawn first and the lake is added onto it):
//
//     root
//       zarnMtrlUVTexture ("mountaintex")
//         zarnSceneTransform (0, -8, 0)
//           reference to "golv" -> zarnSceneMeshDisplay
//       zarnMtrlUVTexture ("bluecloud", additive)
//         zarnSceneTransform (0, 320, 0)
//           zarnSceneUVTransform, drifting 0.1 per second along u
//             reference to "lake" -> zarnSceneMeshDisplay
//
// render sets the clear colour and fog, flies the camera, draws the tree
// and then the five credits with a thin rule under them. The main loop
// sets the projection (60 degrees, 200 to 10000) beforehand.
#pragma once

#include "effects/caption_fader.h"
#include "effects/effect.h"
#include "effects/text3d.h"
#include "scene/scene.h"

// Where gluLookAt puts the eye and what it looks at; the up vector is +y.
struct LakeCameraPose {
  double eyeX, eyeY, eyeZ;
  double centreX, centreY, centreZ;
};

class LakeEffect : public Effect {
 public:
  static constexpr int kCreditCount = 5;

  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;

  // The camera at absolute time t: the eye circles at a height between
  // 2000 and 6500 and looks down at y = 500 ahead of it.
  static LakeCameraPose camera(float time);

  // The credit texts and their faders, for inspection.
  static const char* creditText(int index);
  const CaptionFader& creditFader(int index) const { return faders_[index]; }
  // Brightness of the rule under the credits: full until the last credit
  // fades out, then that credit's level.
  float ruleLevel() const;

  zarnScene& sceneRoot() { return root_; }

 private:
  void drawCredits(float delta);

  zarnScene root_;
  CaptionFader faders_[kCreditCount];
  Text3D text_;
  float aspect_ = 640.0f / 480.0f;
};

extern LakeEffect gLakeEffect;
