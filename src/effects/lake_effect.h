// lake_effect.h: Index 0: fogged terrain and lake seen from a flying camera, with the credits.
#pragma once

#include "effects/effect.h"

class LakeEffect : public Effect {
 public:
  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;
};

extern LakeEffect gLakeEffect;
