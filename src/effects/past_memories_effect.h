// past_memories_effect.h: Index 3: an orbiting field of additive billboards sized by a potential field.
#pragma once

#include "effects/effect.h"

class PastMemoriesEffect : public Effect {
 public:
  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;
};

extern PastMemoriesEffect gPastMemoriesEffect;
