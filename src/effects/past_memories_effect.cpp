#include "effects/past_memories_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/portable_math.h"
#include "engine/random_stream.h"
#include "scene/render_helpers.h"

PastMemoriesEffect gPastMemoriesEffect;

namespace {

constexpr int kLatticeHalf = PastMemoriesEffect::kLattice / 2;
constexpr float kPathAmplitude = 8.0f;
constexpr float kMaxPhase = 10.0f;
constexpr float kMaxOffset = 8.0f;

// The field is sampled in lattice units; the billboards stand four world
// units apart, so the cloud spans -32..28 on each axis. A point is drawn
// once the field there exceeds 1, at the field value as its size.
constexpr float kWorldPerLattice = 4.0f;
constexpr float kDrawThreshold = 1.0f;

constexpr float kTint[3] = {0.75f, 0.75f, 1.0f};

}  // namespace

void PastMemoriesEffect::init(const TextureHandles& textures) {
  field_.assign(kLatticePoints, 0.0f);
  billboardTexture_ = textures[kMetaPhong];
  reset();
}

// The phases and offsets come from a stream re-seeded from itself, so they
// follow from the seeds of start-up.
void PastMemoriesEffect::reset() {
  std::fill(field_.begin(), field_.end(), 0.0f);
  randomSeed(static_cast<float>(randomNext()));
  for (PastMemoriesBall& b : balls_) {
    b.position = {0.0f, 0.0f, 0.0f};
    b.phase = kMaxPhase * randomUnit();
    b.offset = kMaxOffset * randomUnit();
    b.amplitude = {kPathAmplitude, kPathAmplitude, kPathAmplitude};
  }
}

void PastMemoriesEffect::render(float time, float delta) {
  (void)delta;  // the picture depends on absolute time only
  moveBalls(time);
  sampleField();
  drawBillboards();
}

//     x = ax cos(t + phase) + o sin t
//     y = ay sin(t - phase) + o cos t
//     z = az sin(phase - t) cos(2t + phase)
void PastMemoriesEffect::moveBalls(float t) {
  for (PastMemoriesBall& b : balls_) {
    const float p = b.phase;
    b.position.x = b.amplitude.x * pmath::cos(t + p) + b.offset * pmath::sin(t);
    b.position.y = b.amplitude.y * pmath::sin(t - p) + b.offset * pmath::cos(t);
    b.position.z = b.amplitude.z * pmath::sin(p - t) * pmath::cos(2.0f * t + p);
  }
}

// field(p) = min(10.5, sum over balls of 8 / d^2), d the distance from the
// lattice point to the ball, squared in double precision. A ball within
// about 0.87 of a point caps it; a ball on the point itself adds no finite
// term and caps it directly.
void PastMemoriesEffect::sampleField() {
  float* value = field_.data();
  for (int gz = 0; gz < kLattice; ++gz) {
    for (int gy = 0; gy < kLattice; ++gy) {
      for (int gx = 0; gx < kLattice; ++gx, ++value) {
        const Vec3 p = {static_cast<float>(gx - kLatticeHalf), static_cast<float>(gy - kLatticeHalf),
                        static_cast<float>(gz - kLatticeHalf)};
        float sum = 0.0f;
        for (const PastMemoriesBall& b : balls_) {
          Vec3 d;
          sub(d, p, b.position);
          const double dl = static_cast<double>(length(d));
          const double d2 = dl * dl;
          sum = d2 > 0.0 ? static_cast<float>(sum + kBallCount / d2) : kFieldCap;
          if (sum >= kFieldCap) break;
        }
        *value = std::min(sum, kFieldCap);
      }
    }
  }
}

// One batch of squares facing the eye, each as large as the field value.
void PastMemoriesEffect::drawBillboards() {
  glColor3f(kTint[0], kTint[1], kTint[2]);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, billboardTexture_);

  float corners[4][3];
  facingCorners(corners);
  glBegin(GL_QUADS);
  const float* value = field_.data();
  for (int gz = 0; gz < kLattice; ++gz) {
    for (int gy = 0; gy < kLattice; ++gy) {
      for (int gx = 0; gx < kLattice; ++gx, ++value) {
        const float v = *value;
        if (!(v > kDrawThreshold)) continue;
        const float px = kWorldPerLattice * static_cast<float>(gx - kLatticeHalf);
        const float py = kWorldPerLattice * static_cast<float>(gy - kLatticeHalf);
        const float pz = kWorldPerLattice * static_cast<float>(gz - kLatticeHalf);
        emitFacingSquare(corners, px, py, pz, v / 2.0f);
      }
    }
  }
  glEnd();

  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
}
