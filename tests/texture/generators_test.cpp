/*
 * Pins what the texture operators promise to scenes that use them: class names, the order and
 * defaults of their parameters, and chosen pixels of the phong, flare and checker images.
 * Parameters are set by name before evaluate(), and pixels are read only after it. Expected pixels
 * mostly sit where the formulas give exact values, such as the centre (128, 128) or a radius of
 * exactly 1. The last test covers the random stream, which is shared by the whole process and
 * which a flare reseeds when it is evaluated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/random_stream.h"
#include "engine/variable.h"
#include "texture/checker_texture.h"
#include "texture/flare_texture.h"
#include "texture/noise_textures.h"
#include "texture/phong_texture.h"
#include "texture/texture_filters.h"
#include "texture/texture_mixers.h"
#include "texture_fixtures.h"

using texture_test::sameColor;

namespace {

// The buffer starts zeroed and the call is told about one byte less than it has, so the text stays
// terminated even if the name fills the space offered.
std::string classNameOf(zarnBase& node) {
  char buffer[64] = {};
  node.getClassName(buffer, sizeof buffer - 1);
  return buffer;
}

// Parameter names from the oldest to the newest, the order of creation.
std::vector<std::string> parameterNames(const zarnBase& node) {
  std::vector<std::string> names;
  for (zarnBase* p = node.parameters; p; p = p->next) {
    // New parameters are linked at the head of the list, so walking it meets the newest first.
    // Inserting at the front turns that round: height, then width becomes {width, height}. The
    // cast is unchecked and relies on the list holding nothing but Variable nodes.
    names.insert(names.begin(), static_cast<Variable*>(p)->name.get());
  }
  return names;
}

}  // namespace

TEST(TextureOperators, ClassNamesAndParameterOrder) {
  zarnPerlinDifCloud cloud;
  zarnPerlinMarble marble;
  zarnGenFlare flare;
  zarnGenPhong phong;
  zarnGenChecker checker;
  zarnFilterConvolution convolution;
  zarnFilterDistort distort;
  zarnMixMul mix;
  struct Case {
    zarnBase* node;
    const char* className;
    std::vector<std::string> parameters;
  };
  const std::vector<std::string> size = {"width", "height"};
  // Takes its list by value, so prepending the two size parameters changes only the copy that is
  // returned. Every operator here is expected to create width and height before its own
  // parameters.
  auto with = [&](std::vector<std::string> own) {
    own.insert(own.begin(), size.begin(), size.end());
    return own;
  };
  const Case cases[] = {
      {&cloud, "zarnPerlinDifCloud", with({"seed", "repeat", "cola", "colb", "scale"})},
      {&marble, "zarnPerlinMarble", with({"seed", "cola", "colb", "scale"})},
      {&flare, "zarnGenFlare",
       with({"r2", "r2_len", "exposure", "corona", "raystrength", "seed", "num", "color"})},
      {&phong, "zarnGenPhong", with({"cola", "colb", "falloff"})},
      {&checker, "zarnGenPhong", with({"size", "cola", "colb"})},
      {&convolution, "zarnFilterConvolution", with({"conv1", "conv2", "conv3", "scale"})},
      {&distort, "zarnFilterDistort", with({"xamount", "yamount", "freq"})},
      {&mix, "zarnMixMul", size},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classNameOf(*c.node), c.className);
    EXPECT_EQ(parameterNames(*c.node), c.parameters) << c.className;
  }
}

TEST(TextureOperators, DefaultParameterValues) {
  zarnGenFlare flare;
  EXPECT_EQ(flare.findParameter("r2")->getFloat(), 0.25f);
  EXPECT_EQ(flare.findParameter("r2_len")->getFloat(), 0.1f);
  EXPECT_EQ(flare.findParameter("exposure")->getFloat(), 3.0f);
  EXPECT_EQ(flare.findParameter("corona")->getFloat(), 0.25f);
  EXPECT_EQ(flare.findParameter("raystrength")->getFloat(), 100.0f);
  EXPECT_EQ(flare.findParameter("seed")->getFloat(), 3.0f);
  EXPECT_EQ(flare.findParameter("num")->getInt(), 16);
  // Reused for all the colours below; each getColor call overwrites it before the next comparison.
  Color4 c{};
  flare.findParameter("color")->getColor(&c);
  EXPECT_TRUE(sameColor(c, {0.25f, 0.25f, 1.0f, 1.0f}));

  zarnGenPhong phong;
  phong.findParameter("cola")->getColor(&c);
  EXPECT_TRUE(sameColor(c, {0.0f, 0.9f, 0.7f, 1.0f}));
  phong.findParameter("colb")->getColor(&c);
  EXPECT_TRUE(sameColor(c, {0.9f, 0.3f, 0.1f, 1.0f}));
  EXPECT_EQ(phong.findParameter("falloff")->getFloat(), 2.0f);

  zarnGenChecker checker;
  EXPECT_EQ(checker.findParameter("size")->getInt(), 16);
  checker.findParameter("cola")->getColor(&c);
  EXPECT_TRUE(sameColor(c, {0, 0, 0, 1}));
  checker.findParameter("colb")->getColor(&c);
  EXPECT_TRUE(sameColor(c, {1, 1, 1, 1}));

  zarnPerlinDifCloud cloud;
  EXPECT_EQ(cloud.findParameter("seed")->getFloat(), 4.0f);
  EXPECT_EQ(cloud.findParameter("repeat")->getInt(), 1);
  EXPECT_EQ(cloud.findParameter("scale")->getFloat(), 1.0f);
  cloud.findParameter("cola")->getColor(&c);
  EXPECT_TRUE(sameColor(c, {1, 1, 1, 1}));
  cloud.findParameter("colb")->getColor(&c);
  EXPECT_TRUE(sameColor(c, {0, 0, 0, 0}));

  zarnFilterConvolution convolution;
  // The default kernel is a sharpening cross: 5 in the middle and -1 for the four direct
  // neighbours. The weights add up to 1, so flat areas keep their value.
  const Vec3 middle = *convolution.findParameter("conv2")->getVector();
  EXPECT_EQ(middle.x, -1.0f);
  EXPECT_EQ(middle.y, 5.0f);
  EXPECT_EQ(middle.z, -1.0f);
  EXPECT_EQ(convolution.findParameter("conv1")->getVector()->y, -1.0f);
  EXPECT_EQ(convolution.findParameter("conv3")->getVector()->y, -1.0f);
  zarnFilterDistort distort;
  EXPECT_EQ(distort.findParameter("xamount")->getFloat(), 4.0f);
  EXPECT_EQ(distort.findParameter("yamount")->getFloat(), 4.0f);
  EXPECT_EQ(distort.findParameter("freq")->getFloat(), 2.0f);
}

// Falloff stays at its default of 2. The even mix is expected at radius 0.25, whose square root is
// 0.5; blue, for instance, is 0.5 * 0.5 + 0.5 * 0.25 = 0.375. The exact centre is pure colb.
TEST(PhongTexture, FalloffTwoPutsTheMidpointAtAQuarterRadius) {
  zarnGenPhong phong;
  phong.findParameter("cola")->setColor(1.0f, 0.0f, 0.5f, 1.0f);
  phong.findParameter("colb")->setColor(0.0f, 1.0f, 0.25f, 0.0f);
  phong.evaluate();
  // u = 2 * 160 / 256 - 1 = 0.25, v = 0.
  EXPECT_TRUE(sameColor(phong.getPixel(160, 128, false), {0.5f, 0.5f, 0.375f, 0.5f}));
  EXPECT_TRUE(sameColor(phong.getPixel(128, 128, false), {0.0f, 1.0f, 0.25f, 0.0f}));
  // The corners lie beyond radius 1 and (128, 0) exactly on it. All must be pure cola, so the
  // blend has to stop at 1 instead of running past it.
  for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}, {128, 0}}) {
    EXPECT_TRUE(sameColor(phong.getPixel(x, y, false), {1.0f, 0.0f, 0.5f, 1.0f})) << x << "," << y;
  }
}

namespace {

// Returns a flare that is already evaluated, so later parameter changes would not be in its
// pixels; the caller owns it. Blue is the strongest part of the tint, which is why the tests
// compare the blue channel.
zarnGenFlare* makeFlare(int rays) {
  auto* flare = new zarnGenFlare;
  flare->findParameter("num")->setInt(rays);
  flare->findParameter("color")->setColor(0.25f, 0.5f, 1.0f, 1.0f);
  flare->evaluate();
  return flare;
}

}  // namespace

TEST(FlareTexture, CentreBurnsOutToWhiteAndEdgesHaveNoGlow) {
  std::unique_ptr<zarnGenFlare> flare(makeFlare(16));
  EXPECT_TRUE(sameColor(flare->getPixel(128, 128, false), {1, 1, 1, 1}));

  std::unique_ptr<zarnGenFlare> plain(makeFlare(0));
  // r = 1 exactly (u = 0, v = -1): neither glow nor corona, and no rays.
  EXPECT_TRUE(sameColor(plain->getPixel(128, 0, false), {0, 0, 0, 0}));
  // Just inside r = 1 the glow starts.
  EXPECT_GT(plain->getPixel(128, 1, false).b, 0.0f);
}

TEST(FlareTexture, CoronaStartsStrictlyAfterItsRadius) {
  auto glowOnly = std::make_unique<zarnGenFlare>();
  auto withCorona = std::make_unique<zarnGenFlare>();
  // Both flares get the same settings here and differ only in corona strength, 0 against the
  // default. Any difference between their pixels therefore comes from the ring.
  for (zarnGenFlare* flare : {glowOnly.get(), withCorona.get()}) {
    flare->findParameter("num")->setInt(0);
    flare->findParameter("r2")->setFloat(0.5f);
  }
  glowOnly->findParameter("corona")->setFloat(0.0f);
  glowOnly->evaluate();
  withCorona->evaluate();
  // r = 0.5 exactly at (192, 128): the ring adds nothing there...
  EXPECT_TRUE(sameColor(withCorona->getPixel(192, 128, false), glowOnly->getPixel(192, 128, false)));
  // ...but does inside the ring, at r = 0.5 + 4/128.
  EXPECT_GT(withCorona->getPixel(196, 128, false).b, glowOnly->getPixel(196, 128, false).b);
}

// Without rays the flare depends on the radius alone; with "num" rays a
// ring around the centre crosses exactly that many bright spokes.
TEST(FlareTexture, RaysAreSpokesOnTopOfARadialGlow) {
  std::unique_ptr<zarnGenFlare> plain(makeFlare(0));
  // Swapping x and y and mirroring about column 128 must both leave the picture unchanged, for
  // example column 100 against 156. The axis is 128 and not 127.5 because the radius is measured
  // from that pixel.
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      ASSERT_TRUE(sameColor(plain->getPixel(x, y, false), plain->getPixel(y, x, false)));
      ASSERT_TRUE(sameColor(plain->getPixel(x, y, false), plain->getPixel(256 - x, y, false)));
    }
  }

  std::unique_ptr<zarnGenFlare> flare(makeFlare(16));
  // Walk a circle of radius 0.8 finely and count runs where rays add light.
  constexpr int kSteps = 20000;
  // The circle has radius 0.8 * 128 = 102.4 and is about 643 pixels long, so 20000 steps visit
  // each pixel on it many times and cannot jump over a thin spoke.
  int runs = 0;
  bool inRay = false;
  bool firstInRay = false;
  for (int i = 0; i < kSteps; ++i) {
    const double angle = 2.0 * M_PI * i / kSteps;
    const int x = static_cast<int>(std::lround(128 + 102.4 * std::cos(angle)));
    const int y = static_cast<int>(std::lround(128 + 102.4 * std::sin(angle)));
    // Comparing with the rayless flare at the same pixel cancels glow and corona, leaving only
    // what the rays add.
    const bool lit = flare->getPixel(x, y, false).b > plain->getPixel(x, y, false).b;
    if (lit && !inRay) ++runs;
    if (i == 0) firstInRay = lit;
    inRay = lit;
  }
  // Such a spoke is counted at i = 0 and again when the walk comes back to it, which would make 17
  // out of 16.
  if (inRay && firstInRay) --runs;  // a spoke across the start of the walk
  EXPECT_EQ(runs, 16);
}

TEST(CheckerTexture, CellsAlternateFromTheTopLeft) {
  // The two colours differ in alpha as well, so a checker that forgot to alternate alpha would
  // fail.
  const Color4 a{0.5f, 0.5f, 0.5f, 0.0f};
  const Color4 b{1.0f, 1.0f, 1.0f, 1.0f};
  struct Case {
    int size;
    int x, y;
    bool isA;
  };
  // A cell is a when x / size + y / size, in whole numbers, is even. For size 16 at (17, 47) that
  // is 1 + 2 = 3, so b. Size 100 does not divide 256: its last cells are cut short, and (200, 255)
  // gives 2 + 2 = 4, so a.
  const Case cases[] = {
      {64, 0, 0, true},   {64, 63, 63, true},   {64, 64, 0, false}, {64, 0, 64, false},
      {64, 64, 64, true}, {64, 255, 255, true}, {64, 200, 10, false},
      {1, 0, 0, true},    {1, 1, 0, false},     {1, 0, 1, false},   {1, 1, 1, true},
      {16, 17, 47, false}, {100, 99, 199, false}, {100, 200, 255, true},
  };
  // These must list every size used in the table; a case with any other size would be skipped
  // without a failure.
  for (int size : {64, 1, 16, 100}) {
    zarnGenChecker checker;
    checker.findParameter("size")->setInt(size);
    checker.findParameter("cola")->setColor(a.r, a.g, a.b, a.a);
    checker.findParameter("colb")->setColor(b.r, b.g, b.b, b.a);
    checker.evaluate();
    for (const Case& c : cases) {
      if (c.size != size) continue;
      EXPECT_TRUE(sameColor(checker.getPixel(c.x, c.y, false), c.isA ? a : b))
          << "size " << size << " at " << c.x << ", " << c.y;
    }
  }
}

TEST(RandomStream, GeneratorsReseedFromTheirSeed) {
  zarnGenFlare flare;
  flare.findParameter("num")->setInt(5);
  flare.findParameter("seed")->setFloat(9.0f);
  flare.evaluate();
  // This has to be a copy, because reseeding and drawing below change the state that
  // randomStreamState() refers to.
  const RandomStreamState after = randomStreamState();
  randomSeed(9.0f);
  // One draw per ray is the contract. A flare that drew more or fewer numbers, or continued from
  // the old state instead of reseeding, would end in a different state.
  for (int i = 0; i < 5; ++i) randomNext();
  EXPECT_EQ(0, std::memcmp(&after, &randomStreamState(), sizeof after));
}
