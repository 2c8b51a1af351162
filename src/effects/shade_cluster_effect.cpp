#include "effects/shade_cluster_effect.h"

ShadeClusterEffect gShadeClusterEffect;

void ShadeClusterEffect::init(const TextureHandles& textures) { (void)textures; }

void ShadeClusterEffect::render(float time, float delta) {
  (void)time;
  (void)delta;
}

void ShadeClusterEffect::reset() { density = 0.0f; }
