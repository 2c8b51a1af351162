/*
 * Checks the lattice noise against fixed numbers and general properties, then the cloud and marble
 * textures built on it. The noise functions read a table that initNoise fills for the whole
 * process, so a result depends on the most recent seed. The direct noise tests therefore seed
 * before they sample, while the textures are expected to do their own seeding inside evaluate().
 * The texture tests check relations between images, such as repeatability and matching domains,
 * more than individual colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/random_stream.h"
#include "engine/variable.h"
#include "texture/noise_textures.h"
#include "texture/perlin_noise.h"
#include "texture/texture.h"
#include "texture_fixtures.h"

using texture_test::sameColor;

// Values from a separate computation of the table build (all six draws
// per entry, the swap pass) and of the noise, rounded to single precision
// after every step as the generators compute.
TEST(PerlinNoise, MatchesReferenceValues) {
  struct Case {
    int seed;
    float x, y;
    double expected;
  };
  const Case cases[] = {
      {0, 0.5f, 0.5f, 0.16890040040016174},    {0, 1.25f, 3.75f, 0.15675103664398193},
      {0, -2.3f, 7.9f, -0.13729974627494812},  {0, 100.1f, 0.3f, -0.2230057716369629},
      {997, 0.5f, 0.5f, -0.34690767526626587}, {997, 1.25f, 3.75f, 0.038889288902282715},
      {997, -2.3f, 7.9f, 0.10633610188961029}, {997, 100.1f, 0.3f, 0.10753136873245239},
  };
  // Single-precision values near 0.3 are about 3e-8 apart, so this allows for a few different
  // roundings but not for a different table.
  constexpr double kTolerance = 1e-6;
  for (const Case& c : cases) {
    initNoise(c.seed);
    EXPECT_NEAR(noise2(c.x, c.y), c.expected, kTolerance) << c.seed << " at " << c.x << ", " << c.y;
  }
  // The loop leaves the table seeded with 997, so seed 0 has to be built again before the sums.
  initNoise(0);
  EXPECT_NEAR(fractalSum(0.3f, 0.6f), 0.1926383674144745, kTolerance);
  EXPECT_NEAR(turbulence(0.3f, 0.6f), 0.21870064735412598, kTolerance);
  initNoise(997);
  EXPECT_NEAR(fractalSum(0.3f, 0.6f), -0.11597207933664322, kTolerance);
  EXPECT_NEAR(turbulence(0.3f, 0.6f), 0.34782737493515015, kTolerance);
}

TEST(PerlinNoise, VanishesOnLatticePoints) {
  for (int seed : {0, 11, 998}) {
    initNoise(seed);
    // At whole coordinates the offset to the lattice point is zero, so the noise must vanish
    // exactly, whatever the gradients. Negative values and those around 256 also cover the folding
    // of coordinates into the table. A result of -0.0 passes, as it compares equal to 0.
    for (float x : {-4095.0f, -3.0f, 0.0f, 1.0f, 255.0f, 256.0f, 1000.0f}) {
      for (float y : {-17.0f, 0.0f, 2.0f, 511.0f}) {
        EXPECT_EQ(noise2(x, y), 0.0f) << seed << " at " << x << ", " << y;
      }
    }
  }
}

namespace {

// Unlike a finished picture, the cloud comes back not yet evaluated, so a test can still change
// its size. The caller owns it and must call evaluate() before reading pixels.
zarnPerlinDifCloud* makeCloud(float seed, int layers) {
  auto* cloud = new zarnPerlinDifCloud;
  cloud->findParameter("seed")->setFloat(seed);
  cloud->findParameter("repeat")->setInt(layers);
  cloud->findParameter("scale")->setFloat(4.0f);
  return cloud;
}

}  // namespace

TEST(CloudTexture, EqualParametersGiveEqualImagesWhateverCameBetween) {
  std::unique_ptr<zarnPerlinDifCloud> first(makeCloud(11.0f, 2));
  first->evaluate();

  // Disturb every piece of shared state the cloud uses.
  std::unique_ptr<zarnPerlinDifCloud> other(makeCloud(5.0f, 3));
  other->evaluate();
  zarnPerlinMarble marble;
  marble.evaluate();
  initNoise(12345);
  randomSeed(77.0f);

  std::unique_ptr<zarnPerlinDifCloud> second(makeCloud(11.0f, 2));
  second->evaluate();
  EXPECT_EQ(texture_test::bytesOf(*first), texture_test::bytesOf(*second));
  // Comparing the floats as well catches differences too small to survive the conversion to 8
  // bits.
  EXPECT_EQ(0, std::memcmp(first->pixels.data(), second->pixels.data(),
                           first->pixels.size() * sizeof(Color4)));
  // Shows that the seed and layer count matter; otherwise equal images would prove nothing.
  EXPECT_NE(texture_test::bytesOf(*first), texture_test::bytesOf(*other));
}

TEST(CloudTexture, NoLayersLeaveTheImageClear) {
  std::unique_ptr<zarnPerlinDifCloud> cloud(makeCloud(4.0f, 0));
  cloud->evaluate();
  for (const Color4& p : cloud->pixels) ASSERT_TRUE(sameColor(p, {0, 0, 0, 0}));
}

TEST(CloudTexture, OneWhiteOnBlackLayerIsGreyWithMatchingAlpha) {
  zarnPerlinDifCloud cloud;  // defaults: white on transparent black, one layer
  cloud.findParameter("scale")->setFloat(8.0f);
  cloud.evaluate();
  double sum = 0.0;
  int extremes = 0;
  for (const Color4& p : cloud.pixels) {
    // Blending from (0, 0, 0, 0) to (1, 1, 1, 1) puts the blend factor itself into all four
    // channels, so they must match exactly.
    ASSERT_EQ(p.r, p.g);
    ASSERT_EQ(p.r, p.b);
    ASSERT_EQ(p.r, p.a);
    ASSERT_GE(p.r, 0.0f);
    ASSERT_LE(p.r, 1.0f);
    sum += p.r;
    if (p.r == 0.0f || p.r == 1.0f) ++extremes;
  }
  // The noise swings around zero and must be centred on mid-grey. Fewer than a tenth of the pixels
  // may sit at the limits, or the layer would be mostly clamped.
  EXPECT_NEAR(sum / cloud.pixels.size(), 0.5, 0.1);
  EXPECT_LT(extremes, static_cast<int>(cloud.pixels.size() / 10));
}

// The noise domain is 0..scale whatever the size: every second pixel of a
// 512 cloud lands exactly on a pixel of the 256 cloud.
TEST(CloudTexture, LargerSizeCoversTheSameDomain) {
  std::unique_ptr<zarnPerlinDifCloud> small(makeCloud(11.0f, 2));
  std::unique_ptr<zarnPerlinDifCloud> large(makeCloud(11.0f, 2));
  large->findParameter("width")->setInt(512);
  large->findParameter("height")->setInt(512);
  small->evaluate();
  large->evaluate();
  ASSERT_EQ(large->width, 512);
  ASSERT_EQ(large->height, 512);
  EXPECT_EQ(large->evaluated, 1);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      // Position 2x / 512 equals x / 256 without rounding, for example 200 / 512 = 100 / 256 =
      // 0.390625, so both clouds sample the noise at the same point.
      ASSERT_TRUE(sameColor(large->getPixel(2 * x, 2 * y, false), small->getPixel(x, y, false)))
          << x << ", " << y;
    }
  }
}

TEST(MarbleTexture, NegativeHalfOfTheSineIsPlainBackground) {
  zarnPerlinMarble marble;
  // With alpha 1 on the crest and 0 in the background, the alpha of a blended pixel is its blend
  // factor. At 0.5, red would be 0.5 * 0.9 + 0.5 * 0.1 = 0.5.
  const Color4 crest{0.9f, 0.8f, 0.7f, 1.0f};
  const Color4 background{0.1f, 0.2f, 0.3f, 0.0f};
  marble.findParameter("cola")->setColor(crest.r, crest.g, crest.b, crest.a);
  marble.findParameter("colb")->setColor(background.r, background.g, background.b, background.a);
  marble.evaluate();
  int plain = 0;
  for (const Color4& p : marble.pixels) {
    if (sameColor(p, background)) {
      ++plain;
      continue;
    }
    // Elsewhere the blend factor is the same in every channel.
    const float t = p.a;
    ASSERT_GT(t, 0.0f);
    ASSERT_LE(t, 1.0f);
    ASSERT_NEAR(p.r, t * crest.r + (1 - t) * background.r, 1e-6f);
  }
  // Roughly half of every period is clamped away.
  const double share = static_cast<double>(plain) / marble.pixels.size();
  // The limits are wide because the noise shifts the sine, so the clamped part is only near one
  // half.
  EXPECT_GT(share, 0.35);
  EXPECT_LT(share, 0.65);
}
