// travelling_cubes_effect.h: Index 2: a row of tumbling textured cubes passed by a travelling camera.
#pragma once

#include "effects/effect.h"

class TravellingCubesEffect : public Effect {
 public:
  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;
};

extern TravellingCubesEffect gTravellingCubesEffect;
