#include "effects/past_memories_effect.h"

PastMemoriesEffect gPastMemoriesEffect;

void PastMemoriesEffect::init(const TextureHandles& textures) { (void)textures; }

void PastMemoriesEffect::render(float time, float delta) {
  (void)time;
  (void)delta;
}
