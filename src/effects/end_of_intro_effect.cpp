#include "effects/end_of_intro_effect.h"

EndOfIntroEffect gEndOfIntroEffect;

void EndOfIntroEffect::init(const TextureHandles& textures) { (void)textures; }

void EndOfIntroEffect::render(float time, float delta) {
  (void)time;
  (void)delta;
}
