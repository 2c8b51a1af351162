#include "effects/past_memories_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/immediate_effect_fixture.h"
#include "engine/random_stream.h"
#include "platform/api/gl_api.h"

namespace {

constexpr int kL = PastMemoriesEffect::kLattice;

class PastMemoriesTest : public ImmediateEffectTest {
 protected:
  void SetUp() override {
    ImmediateEffectTest::SetUp();
    randomSeed(2.0f);
    effect.init(flatTextures(white()));
  }

  PastMemoriesEffect effect;
};

// The field at a lattice point, straight from the balls in double precision.
double referenceField(const PastMemoriesEffect& e, int gx, int gy, int gz) {
  double sum = 0.0;
  for (int i = 0; i < PastMemoriesEffect::kBallCount; ++i) {
    const Vec3& b = e.ball(i).position;
    const double dx = gx - 8 - b.x, dy = gy - 8 - b.y, dz = gz - 8 - b.z;
    sum += 8.0 / (dx * dx + dy * dy + dz * dz);
  }
  return std::min(sum, 10.5);
}

// The phases and offsets come from the stream re-seeded in init; the paths
// all have amplitude 8.
TEST_F(PastMemoriesTest, InitDrawsPhasesAndOffsetsFromTheStream) {
  const PastMemoriesBall& first = effect.ball(0);
  EXPECT_EQ(first.phase, 1.65165162f);  // 10 x 0.165, 8 x 0.201
  EXPECT_EQ(first.offset, 1.6096096f);
  for (int i = 0; i < PastMemoriesEffect::kBallCount; ++i) {
    const PastMemoriesBall& b = effect.ball(i);
    EXPECT_GE(b.phase, 0.0f);
    EXPECT_LE(b.phase, 10.0f);
    EXPECT_GE(b.offset, 0.0f);
    EXPECT_LE(b.offset, 8.0f);
    EXPECT_EQ(b.amplitude.x, 8.0f);
    EXPECT_EQ(b.amplitude.y, 8.0f);
    EXPECT_EQ(b.amplitude.z, 8.0f);
  }
}

// Every frame samples 8 / d^2 summed over the balls on the lattice, capped
// at 10.5: a ball inside the lattice is within 0.87 of some point, which it
// therefore caps.
TEST_F(PastMemoriesTest, FieldSumsTheBallsAndIsCappedNextToThem) {
  for (float t : {0.0f, 0.7f, 2.5f, 11.3f}) {
    SCOPED_TRACE(t);
    effect.render(t, 0.0f);
    const PastMemoriesBall& b = effect.ball(3);
    EXPECT_FLOAT_EQ(b.position.x, 8.0f * std::cos(t + b.phase) + b.offset * std::sin(t));
    EXPECT_FLOAT_EQ(b.position.y, 8.0f * std::sin(t - b.phase) + b.offset * std::cos(t));
    EXPECT_FLOAT_EQ(b.position.z, 8.0f * std::sin(b.phase - t) * std::cos(2.0f * t + b.phase));

    for (int gz = 0; gz < kL; ++gz) {
      for (int gy = 0; gy < kL; ++gy) {
        for (int gx = 0; gx < kL; ++gx) {
          const double expected = referenceField(effect, gx, gy, gz);
          ASSERT_NEAR(effect.field(gx, gy, gz), expected, 1e-5 * expected) << gx << " " << gy << " " << gz;
          ASSERT_LE(effect.field(gx, gy, gz), 10.5f);
        }
      }
    }
    for (int i = 0; i < PastMemoriesEffect::kBallCount; ++i) {
      const Vec3& p = effect.ball(i).position;
      const int gx = static_cast<int>(std::lround(p.x)) + 8, gy = static_cast<int>(std::lround(p.y)) + 8,
                gz = static_cast<int>(std::lround(p.z)) + 8;
      if (gx < 0 || gx >= kL || gy < 0 || gy >= kL || gz < 0 || gz >= kL) continue;
      EXPECT_EQ(effect.field(gx, gy, gz), 10.5f) << "ball " << i;
    }
  }
}

// Seen straight on (identity modelview, orthographic), every lattice point
// whose field exceeds 1 is one square of side v at four times its lattice
// position, in lattice order; weaker points are not drawn. The modelview
// stack and the GL switches are left as they were found.
TEST_F(PastMemoriesTest, BillboardsStandWhereTheFieldExceedsOneSizedByIt) {
  ORMEL_NEEDS_GL_FEEDBACK();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-40.0, 40.0, -40.0, 40.0, -100.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  constexpr float kPixelsX = kWidth / 80.0f, kPixelsY = kHeight / 80.0f;

  for (float t : {0.0f, 4.2f}) {
    SCOPED_TRACE(t);
    glPushMatrix();
    const int depth = modelviewDepth();
    const Primitives drawn = capturePrimitives([&] { effect.render(t, 0.0f); });
    EXPECT_EQ(modelviewDepth(), depth);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glPopMatrix();

    int q = 0, skipped = 0;
    for (int gz = 0; gz < kL; ++gz) {
      for (int gy = 0; gy < kL; ++gy) {
        for (int gx = 0; gx < kL; ++gx) {
          const float v = effect.field(gx, gy, gz);
          if (v <= 1.0f) {
            ++skipped;
            continue;
          }
          ASSERT_LT(q, drawn.quadCount());
          const FeedbackQuad quad = drawn.quad(q++);
          EXPECT_NEAR((quad.left + quad.right) / 2.0f, kWidth / 2.0f + 4.0f * (gx - 8) * kPixelsX, 0.01f);
          EXPECT_NEAR((quad.bottom + quad.top) / 2.0f, kHeight / 2.0f + 4.0f * (gy - 8) * kPixelsY, 0.01f);
          EXPECT_NEAR(quad.right - quad.left, v * kPixelsX, 0.01f);
          EXPECT_NEAR(quad.top - quad.bottom, v * kPixelsY, 0.01f);
          EXPECT_FLOAT_EQ(quad.r, 0.75f);
          EXPECT_FLOAT_EQ(quad.b, 1.0f);
        }
      }
    }
    EXPECT_EQ(q, drawn.quadCount());
    EXPECT_GT(q, 0);
    EXPECT_GT(skipped, 0);
  }
}

}  // namespace
