// motions_effect.h: index 5, a column of lit rising plates and a pulsating
// blob of glowing sprites in a grey wire cage, over a turning marble.
//
// Everything is immediate-mode drawing recomputed from absolute time, apart
// from two accumulators: the plate phase, which lifts the column by one
// plate every third of a second while the effect is drawn, and the growth
// value, which the main loop advances by delta after every frame so that
// the plates widen from nothing and the blob slides in during the first
// second the effect is shown:
//
//     gMotionsEffect.init(gTextureHandles);
//     gMotionsEffect.render(time, delta);   // perspective(55, 1, 20), z -3 set
//     gMotionsEffect.growth += delta;
#pragma once

#include "platform/api/gl_api.h"

#include "effects/effect.h"

class MotionsEffect : public Effect {
 public:
  static constexpr int kRings = 32;       // r: around the blob
  static constexpr int kRingPoints = 17;  // c: from pole to pole
  static constexpr int kBlobPoints = kRings * kRingPoints;

  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;

  virtual ~MotionsEffect();

  // The blob's longitude of ring r and colatitude of point c: index times
  // 0.196349540625 (close to pi / 16), rounded to single precision.
  static float blobAngle(int index);

  // 0 on the first frame, 1 once the effect is fully in; render clamps it
  // to [0, 1] before using it.
  float growth = 0.0f;

 private:
  void drawBackground(float time);
  void drawPlates(float time, float delta);
  void buildBlob(float time);
  void drawBlob(float time);

  GLuint spriteTexture_ = 0;
  GLuint backgroundTexture_ = 0;
  // 0..1: how far each plate has risen towards the place of the one above.
  float platePhase_ = 0.0f;
  // Blob point 17 r + c: position and the sprite's half-size.
  float blobX_[kBlobPoints] = {};
  float blobY_[kBlobPoints] = {};
  float blobZ_[kBlobPoints] = {};
  float blobW_[kBlobPoints] = {};
};

extern MotionsEffect gMotionsEffect;
