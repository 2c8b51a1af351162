#include "effects/loose_lines_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/immediate_effect_fixture.h"
#include "engine/random_stream.h"
#include "platform/api/gl_api.h"

namespace {

constexpr int kThreads = LooseLinesEffect::kThreadCount;
constexpr int kSegments = LooseLinesEffect::kThreadPoints - 1;

// Four units either side of the centre at 640 / 8 pixels per unit: no
// thread reaches farther than about 2.2 from the origin.
constexpr float kScale = kWidth / 8.0f;

class LooseLinesTest : public ImmediateEffectTest {
 protected:
  void SetUp() override {
    ORMEL_NEEDS_GL_FEEDBACK();  // every case reads the threads' geometry back
    ImmediateEffectTest::SetUp();
    effect.init(flatTextures(white()));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4.0, 4.0, -3.0, 3.0, -5.0, 5.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  Primitives frame(float t) {
    glLoadIdentity();
    return capturePrimitives([&] { effect.render(t, 0.0f); });
  }

  LooseLinesEffect effect;
};

// At time 0 nothing is turned: each thread of 19 segments is drawn from its
// outer end inwards, as one unbroken path ending at (0, 0.5, 0), and every
// other thread has a spark at its tip.
TEST_F(LooseLinesTest, AtTimeZeroEveryThreadEndsAtTheCommonStart) {
  const Primitives drawn = frame(0.0f);
  ASSERT_EQ(drawn.lines.size(), static_cast<std::size_t>(kThreads * kSegments));
  for (int n = 0; n < kThreads; ++n) {
    SCOPED_TRACE(n);
    const FeedbackLine* thread = &drawn.lines[n * kSegments];
    const FeedbackVertex& start = thread[kSegments - 1].to;
    EXPECT_NEAR(start.x, kWidth / 2.0f, 1e-3f);
    EXPECT_NEAR(start.y, kHeight / 2.0f + 0.5f * kScale, 1e-3f);
    for (int s = 0; s + 1 < kSegments; ++s) {
      EXPECT_EQ(thread[s].to.x, thread[s + 1].from.x);
      EXPECT_EQ(thread[s].to.y, thread[s + 1].from.y);
    }
    const Vec3& tip = effect.tip(n);
    EXPECT_NEAR(thread[0].from.x, kWidth / 2.0f + tip.x * kScale, 1e-3f);
    EXPECT_NEAR(thread[0].from.y, kHeight / 2.0f + tip.y * kScale, 1e-3f);
    EXPECT_FLOAT_EQ(thread[0].from.r, 0.15f);
    EXPECT_FLOAT_EQ(thread[0].from.b, 0.5f);
  }
  ASSERT_EQ(drawn.quadCount(), kThreads / 2);
  for (int k = 0; k < kThreads / 2; ++k) {
    const FeedbackQuad spark = drawn.quad(k);
    const Vec3& tip = effect.tip(2 * k);
    EXPECT_NEAR((spark.left + spark.right) / 2.0f, kWidth / 2.0f + tip.x * kScale, 1e-3f);
    EXPECT_NEAR(spark.right - spark.left, 0.05f * kScale, 1e-3f);
  }
}

// Each thread reaches along its direction D = 2 (r3, r2, r1) - 1 from the
// wobble w, turned about y by t - a and about z by t + a; the tips are
// checked against that turn written out in double precision.
TEST_F(LooseLinesTest, ThreadTipsFollowTheirDirectionsInTheTurningFrame) {
  for (float t : {0.0f, 1.7f, 4.4f}) {
    SCOPED_TRACE(t);
    frame(t);
    randomSeed(2.0f);
    for (int n = 0; n < kThreads; ++n) {
      const double r1 = randomUnit(), r2 = randomUnit(), r3 = randomUnit();
      const double a = 0.95, s = t - 1.9;
      const double beta = t - a, gamma = t + a;
      const double q[3] = {a * (2 * r3 - 1) + 0.5 * std::sin(s), a * (2 * r2 - 1) + 0.5 * std::cos(s),
                           a * (2 * r1 - 1) + 0.5 * std::cos(s) * std::sin(s)};
      const double cb = std::cos(beta), sb = std::sin(beta), cg = std::cos(gamma), sg = std::sin(gamma);
      const double x = cg * cb * q[0] + sg * q[1] - cg * sb * q[2];
      const double y = -sg * cb * q[0] + cg * q[1] + sg * sb * q[2];
      const double z = sb * q[0] + cb * q[2];
      const Vec3& tip = effect.tip(n);
      EXPECT_NEAR(tip.x, x, 2e-5) << n;
      EXPECT_NEAR(tip.y, y, 2e-5) << n;
      EXPECT_NEAR(tip.z, z, 2e-5) << n;
    }
  }
}

// The frame depends on time alone: the stream is re-seeded with 2.0 each
// time, so whatever drew from it in between, the same time gives the same
// lines, and the stream is left 600 draws past that seed.
TEST_F(LooseLinesTest, SameTimeGivesTheSameFrameWhateverRanBetween) {
  const Primitives first = frame(1.7f);
  randomSeed(123.0f);
  for (int i = 0; i < 37; ++i) randomNext();
  const Primitives other = frame(5.3f);
  const Primitives again = frame(1.7f);

  RandomStreamState after;
  std::memcpy(&after, &randomStreamState(), sizeof after);
  randomSeed(2.0f);
  for (int i = 0; i < 3 * kThreads; ++i) randomNext();
  EXPECT_EQ(std::memcmp(&after, &randomStreamState(), sizeof after), 0);

  ASSERT_EQ(first.lines.size(), again.lines.size());
  ASSERT_EQ(first.triangles.size(), again.triangles.size());
  for (std::size_t i = 0; i < first.lines.size(); ++i) {
    ASSERT_EQ(first.lines[i].from.x, again.lines[i].from.x) << i;
    ASSERT_EQ(first.lines[i].from.y, again.lines[i].from.y) << i;
    ASSERT_EQ(first.lines[i].to.x, again.lines[i].to.x) << i;
    ASSERT_EQ(first.lines[i].to.y, again.lines[i].to.y) << i;
  }
  for (std::size_t i = 0; i < first.triangles.size(); ++i) {
    ASSERT_EQ(first.triangles[i].x, again.triangles[i].x) << i;
    ASSERT_EQ(first.triangles[i].y, again.triangles[i].y) << i;
  }
  EXPECT_NE(first.lines[0].from.x, other.lines[0].from.x);
}

}  // namespace
