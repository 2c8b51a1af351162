// loose_lines_effect.h: index 1, 200 thin additive threads unwinding from
// the centre and turning with time, a spark at the tip of every other one.
//
// Every frame is rebuilt from time alone: the thread directions come from
// the shared random stream re-seeded with 2.0 at the start of each frame, so
// two frames at the same time are the same picture. The re-seed is visible
// to everything that draws from the stream afterwards.
//
//     gLooseLinesEffect.init(gTextureHandles);   // remembers the spark texture
//     gLooseLinesEffect.render(time, delta);     // camera at (0, 0, 1)
#pragma once

#include "platform/api/gl_api.h"

#include "effects/effect.h"
#include "engine/vec_math.h"

class LooseLinesEffect : public Effect {
 public:
  static constexpr int kThreadCount = 200;
  static constexpr int kThreadPoints = 20;

  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;

  // For inspection: the outer end of thread n in the last frame, in the
  // effect's turning frame.
  const Vec3& tip(int n) const { return tips_[n]; }

 private:
  void buildThread(float time);

  GLuint sparkTexture_ = 0;
  Vec3 points_[kThreadPoints] = {};
  Vec3 direction_ = {};
  Vec3 tips_[kThreadCount] = {};
};

extern LooseLinesEffect gLooseLinesEffect;
