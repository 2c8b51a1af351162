// shade_cluster_effect.h: Index 4: a random-walk colour cloud in a voxel grid, with the greetings.
#pragma once

#include "effects/effect.h"

class ShadeClusterEffect : public Effect {
 public:
  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;

  // Clears the cloud and chooses new walkers; the main loop calls it when
  // the density passes 2.0 and while 'R' is held.
  void reset();

  // Lit cells / 5120, readable by the main loop after render.
  float density = 0.0f;
};

extern ShadeClusterEffect gShadeClusterEffect;
