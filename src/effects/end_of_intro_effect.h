// end_of_intro_effect.h: Index 6: the big final scene.
#pragma once

#include "effects/effect.h"

class EndOfIntroEffect : public Effect {
 public:
  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;
};

extern EndOfIntroEffect gEndOfIntroEffect;
