#include "effects/lake_effect.h"

LakeEffect gLakeEffect;

void LakeEffect::init(const TextureHandles& textures) { (void)textures; }

void LakeEffect::render(float time, float delta) {
  (void)time;
  (void)delta;
}
