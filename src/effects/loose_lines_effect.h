// loose_lines_effect.h: Index 1: additive polylines swirling about the centre, sparks at their tips.
#pragma once

#include "effects/effect.h"

class LooseLinesEffect : public Effect {
 public:
  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;
};

extern LooseLinesEffect gLooseLinesEffect;
