#include "effects/travelling_cubes_effect.h"

TravellingCubesEffect gTravellingCubesEffect;

void TravellingCubesEffect::init(const TextureHandles& textures) { (void)textures; }

void TravellingCubesEffect::render(float time, float delta) {
  (void)time;
  (void)delta;
}
