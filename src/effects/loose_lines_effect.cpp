#include "effects/loose_lines_effect.h"

LooseLinesEffect gLooseLinesEffect;

void LooseLinesEffect::init(const TextureHandles& textures) { (void)textures; }

void LooseLinesEffect::render(float time, float delta) {
  (void)time;
  (void)delta;
}
