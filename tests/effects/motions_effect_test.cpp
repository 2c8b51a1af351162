#include "effects/motions_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effects/immediate_effect_fixture.h"
#include "platform/api/gl_api.h"

namespace {

class MotionsTest : public ImmediateEffectTest {
 protected:
  void SetUp() override {
    ImmediateEffectTest::SetUp();
    TextureHandles textures = flatTextures(white());
    textures.names[kMoxMarble] = black();  // the background adds nothing
    effect.init(textures);
  }

  // The main loop's view: perspective(55, 1, 20), then 3 units back.
  static void mainLoopView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(55.0, static_cast<double>(kWidth) / kHeight, 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -3.0f);
  }

  MotionsEffect effect;
};

// render starts by clamping the growth the main loop keeps adding to.
TEST_F(MotionsTest, GrowthIsClampedToZeroToOneAtTheStartOfRender) {
  const struct {
    float written, used;
  } cases[] = {
      {-0.5f, 0.0f},
      {0.4f, 0.4f},
      {1.0f, 1.0f},
      {3.0f, 1.0f},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f},
  };
  for (const auto& c : cases) {
    mainLoopView();
    effect.growth = c.written;
    effect.render(0.0f, 0.0f);
    EXPECT_EQ(effect.growth, c.used) << c.written;
  }
}

// Growth 0 (the first frame) gives the plates no width and puts the blob
// 8 units to the right, out of view: over a dark background nothing at all
// is drawn. Fully grown, the plates light the left of the window and the
// blob its middle and right. Either way render leaves the modelview stack
// as it found it.
TEST_F(MotionsTest, FirstFrameShowsNeitherPlatesNorBlob) {
  const struct {
    float growth;
    bool visible;
  } cases[] = {{0.0f, false}, {1.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.growth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    mainLoopView();
    const int depth = modelviewDepth();
    effect.growth = c.growth;
    effect.render(0.0f, 0.0f);
    EXPECT_EQ(modelviewDepth(), depth);
    const LitArea plates = litArea(0, 0, kWidth / 4, kHeight);
    const LitArea blob = litArea(kWidth / 2, 0, kWidth, kHeight);
    if (c.visible) {
      EXPECT_GT(plates.count, 2000);
      EXPECT_GT(blob.count, 5000);
    } else {
      EXPECT_EQ(litArea().count, 0);
    }
  }
}

// The blob's angles are the floats nearest to index * 0.196349540625, for
// all 32 longitudes (and so the 17 colatitudes). Multiplying by the step
// already rounded to a float misses that for 11 of the 32 rings (5, 7,
// 10, ...), moving those points by one unit in the last place.
TEST(MotionsBlob, AnglesAreTheNearestFloatsToIndexTimesTheStep) {
  constexpr double kStep = 0.196349540625;
  for (int index = 0; index < MotionsEffect::kRings; ++index) {
    SCOPED_TRACE(index);
    const float angle = MotionsEffect::blobAngle(index);
    const double exact = index * kStep;
    const double error = std::fabs(angle - exact);
    EXPECT_LE(error, std::fabs(std::nextafter(angle, 10.0f) - exact));
    EXPECT_LE(error, std::fabs(std::nextafter(angle, -10.0f) - exact));
  }
}

}  // namespace
