#include "effects/motions_effect.h"

MotionsEffect gMotionsEffect;

void MotionsEffect::init(const TextureHandles& textures) { (void)textures; }

void MotionsEffect::render(float time, float delta) {
  (void)time;
  (void)delta;
}

MotionsEffect::~MotionsEffect() = default;
