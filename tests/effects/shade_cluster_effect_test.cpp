#include "effects/shade_cluster_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "effects/immediate_effect_fixture.h"
#include "effects/text3d.h"
#include "engine/random_stream.h"
#include "platform/api/gl_api.h"
#include "support/gl_context.h"

namespace {

constexpr int kN = ShadeClusterEffect::kGridSize;
constexpr int kCentre = kN / 2;

class ShadeClusterTest : public ImmediateEffectTest {
 protected:
  void SetUp() override {
    ImmediateEffectTest::SetUp();
    TextureHandles textures = flatTextures(white());
    textures.names[kCTexture] = black();  // the backdrop adds nothing
    randomSeed(2.0f);
    effect = std::make_unique<ShadeClusterEffect>();
    effect->init(textures);
    ASSERT_NE(Text3D::listBase(), 0u) << "no outline font: is fonts-liberation installed?";
  }

  // The main loop's view of the effect at time 0: perspective(60, 1, 250)
  // and the orbit camera, then 60 units out on the x axis.
  static void orbitView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, static_cast<double>(kWidth) / kHeight, 1.0, 250.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(60.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  }

  void paintEveryCell(ShadeClusterCell colour) {
    for (int y = 0; y < kN; ++y)
      for (int z = 0; z < kN; ++z)
        for (int x = 0; x < kN; ++x) effect->cell(x, y, z) = colour;
  }

  std::unique_ptr<ShadeClusterEffect> effect;
};

// Each reset re-seeds the stream from itself, then takes the walker count
// (raised to at least 4) and the colour steps, scaled so that all moving
// walkers together add at most 2.0 per channel.
TEST_F(ShadeClusterTest, ResetChoosesNewWalkersAtTheCentreOnADarkGrid) {
  const struct {
    float seed;
    int walkers;  // from the stream value modulo 16
  } cases[] = {
      {5.0f, 4},    // 16 % 16 = 0, raised
      {3.0f, 4},    // 723 % 16 = 3, raised
      {11.0f, 7},   // 407 % 16
      {21.0f, 15},  // 895 % 16, the most there can be
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    effect->cell(3, 4, 5) = {1.0f, 1.0f, 1.0f};
    effect->cell(kN - 1, kN - 1, kN - 1) = {0.0f, 2.0f, 0.0f};
    randomSeed(c.seed);
    effect->reset();
    EXPECT_EQ(effect->walkerCount(), c.walkers);
    EXPECT_EQ(effect->cell(3, 4, 5).r, 0.0f);
    EXPECT_EQ(effect->cell(kN - 1, kN - 1, kN - 1).g, 0.0f);

    const float bound = 2.0f / static_cast<float>(c.walkers);
    float largest = 0.0f;
    for (int i = 0; i < ShadeClusterEffect::kWalkerSlots; ++i) {
      const ShadeClusterWalker& w = effect->walker(i);
      EXPECT_EQ(w.x, kCentre);
      EXPECT_EQ(w.y, kCentre);
      EXPECT_EQ(w.z, kCentre);
      for (float step : {w.r, w.g, w.b}) {
        EXPECT_GE(step, 0.0f);
        EXPECT_LE(step, bound);
        largest = std::max(largest, step);
      }
    }
    // 48 draws come close to the bound, so the steps really scale with it.
    EXPECT_GT(largest, 0.8f * bound);
  }
}

// The start-up stream fixes the walk: from seed 2.0 there are 5 walkers
// with these colour steps, and after 100 frames this many cells are lit.
TEST_F(ShadeClusterTest, TheWalkFollowsFromTheSeed) {
  EXPECT_EQ(effect->walkerCount(), 5);
  const ShadeClusterWalker& first = effect->walker(0);
  EXPECT_EQ(first.r, 0.0804804787f);  // stream values 201, 314, 817 times 2 / 5
  EXPECT_EQ(first.g, 0.125725731f);
  EXPECT_EQ(first.b, 0.327127129f);
  orbitView();
  for (int n = 0; n < 100; ++n) effect->render(0.0f, 0.0f);
  EXPECT_EQ(effect->litCount(), 751);
}

// Two steps per moving walker, then the scan: right after a reset only cells
// within two steps of the centre can be lit, each by exactly the colour of
// the walkers that landed on it, and the density counts them.
TEST_F(ShadeClusterTest, FirstFrameAfterAResetLightsOnlyCellsNextToTheCentre) {
  randomSeed(21.0f);  // 15 walkers
  effect->reset();
  orbitView();
  effect->render(0.0f, 0.0f);

  const int moving = effect->walkerCount();
  float added[3] = {0, 0, 0};
  for (int i = 0; i < ShadeClusterEffect::kWalkerSlots; ++i) {
    const ShadeClusterWalker& w = effect->walker(i);
    const int reach = i < moving ? 2 : 0;
    for (int c : {w.x, w.y, w.z}) {
      EXPECT_TRUE(c == kCentre - reach || c == kCentre || c == kCentre + reach) << "walker " << i;
    }
    if (i < moving) added[0] += 2 * w.r, added[1] += 2 * w.g, added[2] += 2 * w.b;
  }

  float total[3] = {0, 0, 0};
  int lit = 0;
  for (int y = 0; y < kN; ++y) {
    for (int z = 0; z < kN; ++z) {
      for (int x = 0; x < kN; ++x) {
        const ShadeClusterCell& c = effect->cell(x, y, z);
        if (c.r == 0.0f && c.g == 0.0f && c.b == 0.0f) continue;
        EXPECT_LE(std::max({std::abs(x - kCentre), std::abs(y - kCentre), std::abs(z - kCentre)}), 2);
        total[0] += c.r, total[1] += c.g, total[2] += c.b;
        if (c.g > 0.01f) ++lit;
      }
    }
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(total[k], added[k], 1e-5f);
  EXPECT_GT(lit, 0);
  EXPECT_EQ(effect->litCount(), lit);
  EXPECT_EQ(effect->density, static_cast<float>(lit) / 5120.0f);
  EXPECT_LT(effect->density, 0.01f);
}

// Each frame moves every walker two diagonal steps, so each coordinate
// changes by 0 or 2, except at the faces: |c + move| mod 80 reflects a
// walker off the low face (0 goes to 1) and carries it round from the high
// face to the low one (79 goes to 0), never the other way.
TEST_F(ShadeClusterTest, WalkersReflectAtTheLowFaceAndWrapAtTheHighOne) {
  randomSeed(21.0f);  // 15 walkers
  effect->reset();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0.0, 0.0, 200.0, 0.0, 0.0, 400.0, 0.0, 1.0, 0.0);  // nothing to fill
  int atLowFace = 0, wrapped = 0;
  for (int frame = 0; frame < 600; ++frame) {
    int before[ShadeClusterEffect::kWalkerSlots][3];
    for (int i = 0; i < effect->walkerCount(); ++i) {
      const ShadeClusterWalker& w = effect->walker(i);
      before[i][0] = w.x, before[i][1] = w.y, before[i][2] = w.z;
    }
    effect->render(0.0f, 0.0f);
    for (int i = 0; i < effect->walkerCount(); ++i) {
      const ShadeClusterWalker& w = effect->walker(i);
      const int after[3] = {w.x, w.y, w.z};
      for (int a = 0; a < 3; ++a) {
        const int b = before[i][a], c = after[a];
        bool allowed = c == b || std::abs(c - b) == 2;
        if (b <= 1) {
          ++atLowFace;
          allowed = c <= 3;
        } else if (b >= kN - 2) {
          wrapped += c <= 1;
          allowed = c >= kN - 4 || c <= 1;
        }
        ASSERT_TRUE(allowed) << "frame " << frame << " walker " << i << ": " << b << " -> " << c;
      }
    }
  }
  EXPECT_GT(atLowFace, 0);
  EXPECT_GT(wrapped, 0);
}

// Green decides: a grid full of bright red and blue with green at the
// threshold stays dark but for the few cells the walkers just visited;
// green just above it lights every cell.
TEST_F(ShadeClusterTest, OnlyCellsWithVisibleGreenAreDrawn) {
  const struct {
    float green;
    bool allLit;
  } cases[] = {{0.01f, false}, {0.0101f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.green);
    randomSeed(2.0f);
    effect->reset();
    paintEveryCell({1.0f, c.green, 1.0f});
    orbitView();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    effect->render(0.0f, 0.0f);
    const LitArea area = litArea();
    if (c.allLit) {
      EXPECT_EQ(effect->litCount(), ShadeClusterEffect::kCellCount);
      EXPECT_EQ(effect->density, 100.0f);
      EXPECT_GT(area.count, kWidth * kHeight * 9 / 10);
    } else {
      EXPECT_LE(effect->litCount(), 2 * effect->walkerCount());
      // A few squares of side 0.75 sixty units away: a few dozen pixels each.
      EXPECT_LT(area.count, 2 * effect->walkerCount() * 200);
    }
  }
}

// The fifteen names share one place and show one after another, two
// seconds apart: each rises for about a second and holds for half a second
// alone at full brightness, and after the last has faded nothing is shown.
TEST_F(ShadeClusterTest, GreetingsShowOneAfterAnotherInTableOrder) {
  // Look away from the cloud: only the greetings can light the frame.
  auto lookAway = [] {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 200.0, 0.0, 0.0, 400.0, 0.0, 1.0, 0.0);
  };
  auto drawReference = [](int k) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, static_cast<double>(kWidth) / kHeight, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(-4.0f, -2.5f, -5.0f);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1.0f, 1.0f, 1.0f);
    Text3D text;
    text.drawString(ShadeClusterEffect::greeting(k));
    glEnable(GL_DEPTH_TEST);
  };

  auto windowX = [](float x) {
    const float focal = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = static_cast<float>(kWidth) / kHeight;
    return (1.0f + focal / aspect * x / 5.0f) * kWidth / 2.0f;
  };

  constexpr float kDelta = 0.05f;
  constexpr int kFramesPerGreeting = 40;  // two seconds
  constexpr int kPeak = 26;               // 1.3 s into its slot: holding
  const int frames = ShadeClusterEffect::kGreetingCount * kFramesPerGreeting + 40;
  for (int n = 1; n <= frames; ++n) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    lookAway();
    effect->render(kDelta * n, kDelta);
    const int k = (n - kPeak) / kFramesPerGreeting;
    if (n >= kPeak && (n - kPeak) % kFramesPerGreeting == 0 && k < ShadeClusterEffect::kGreetingCount) {
      SCOPED_TRACE(ShadeClusterEffect::greeting(k));
      const std::vector<unsigned char> shown = ormel_test::readBackBufferRgb(0, 0, kWidth, kHeight);
      const LitArea lit = litArea();
      EXPECT_EQ(lit.brightest, 255);
      // The whole name, from a quarter of its advance to the right of
      // x = -4 to its end, lies on screen five units in front of the eye.
      const float advance = Text3D::advance(ShadeClusterEffect::greeting(k));
      EXPECT_GT(windowX(-4.0f + advance / 4.0f), 0.0f);
      EXPECT_LT(windowX(-4.0f + advance * 1.25f), kWidth - 1.0f);
      EXPECT_GT(lit.bottom, 0);
      EXPECT_LT(lit.top, kHeight - 1);
      drawReference(k);
      const std::vector<unsigned char> expected = ormel_test::readBackBufferRgb(0, 0, kWidth, kHeight);
      int differing = 0;
      for (std::size_t i = 0; i < shown.size(); ++i) differing += std::abs(shown[i] - expected[i]) > 8;
      EXPECT_LT(differing, 30) << "not greeting " << k << " in its place";
      if (k == 0) saveFrame("shadecluster-greeting-0");
    }
    if (n > frames - 20) {
      EXPECT_EQ(litArea().count, 0) << "frame " << n;
    }
  }
}

}  // namespace
