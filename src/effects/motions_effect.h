// motions_effect.h: Index 5: a column of lit rising plates and a pulsating wire-and-sprite blob.
#pragma once

#include "effects/effect.h"

class MotionsEffect : public Effect {
 public:
  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;

  virtual ~MotionsEffect();

  // Advanced by the main loop by delta after every render; makes the plates
  // grow and the blob slide in during the first second the effect is shown.
  float growth = 0.0f;
};

extern MotionsEffect gMotionsEffect;
