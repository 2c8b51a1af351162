// past_memories_effect.h: index 3, an orbiting field of additive billboards
// sized by the potential field of eight moving balls.
//
// Eight invisible balls loop through space; every frame a 16 x 16 x 16
// lattice samples the sum of 8 / d^2 over the balls, capped at 10.5, and
// every lattice point where it exceeds 1 becomes a glowing square of that
// size. The balls' paths depend only on absolute time and on the phases and
// offsets drawn in init:
//
//     gPastMemoriesEffect.init(gTextureHandles);
//     gPastMemoriesEffect.render(time, delta);   // orbit camera already set
#pragma once

#include "platform/api/gl_api.h"

#include <vector>

#include "effects/effect.h"
#include "engine/vec_math.h"

struct PastMemoriesBall {
  Vec3 position;
  Vec3 amplitude;  // of the looping path on each axis
  float offset;    // amplitude of the slow circle added in x and y
  float phase;
};

class PastMemoriesEffect : public Effect {
 public:
  static constexpr int kLattice = 16;
  static constexpr int kLatticePoints = kLattice * kLattice * kLattice;
  static constexpr int kBallCount = 8;
  // Field value at and next to a ball, and the largest billboard.
  static constexpr float kFieldCap = 10.5f;

  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;

  // For inspection: the balls and the field of the last frame, at lattice
  // point (gx, gy, gz), each 0..15, which lies at (gx - 8, gy - 8, gz - 8).
  const PastMemoriesBall& ball(int index) const { return balls_[index]; }
  float field(int gx, int gy, int gz) const {
    return field_[kLattice * kLattice * gz + kLattice * gy + gx];
  }

 private:
  void reset();
  void moveBalls(float time);
  void sampleField();
  void drawBillboards();

  std::vector<float> field_;
  PastMemoriesBall balls_[kBallCount] = {};
  GLuint billboardTexture_ = 0;
};

extern PastMemoriesEffect gPastMemoriesEffect;
