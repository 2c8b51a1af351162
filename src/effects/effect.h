// effect.h: the common shape of the seven effects of the show.
//
// Each effect is one global object. The main loop calls init exactly once,
// after the texture library exists and before the music starts, and then
// render once per frame while the effect is current, with the viewport,
// projection and camera already set for it. An effect keeps its state
// between visits: timers, faders and random walks go on where they stopped.
#pragma once

#include "texture/texture_handles.h"

class Effect {
 public:
  virtual void init(const TextureHandles& /*textures*/) {}
  virtual void render(float /*time*/, float /*delta*/) {}

 protected:
  ~Effect() = default;
};
