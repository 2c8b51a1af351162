/*
 * Pins how an operator's pixel image is allocated, read, written, resized and turned into bytes.
 * FixedImage supplies known pixels, and colours are compared exactly, without tolerance. The cases
 * follow two fields: pixels, which stays empty until an image is needed, and evaluated, which
 * marks the contents as computed. A real change of size must replace the first and clear the
 * second, while a call that changes nothing leaves both alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/node_arena.h"
#include "engine/variable.h"
#include "texture/texture.h"
#include "texture_fixtures.h"

using texture_test::FixedImage;
using texture_test::sameColor;

// A fresh operator reads as transparent black and takes no memory for its
// image until it is written or evaluated; then it holds the whole image.
TEST(TextureBuffer, FreshOperatorIsTransparentBlackWithItsSizeInParameters) {
  TextureGenerator generator;
  EXPECT_EQ(generator.kind, NodeKindTexture);
  EXPECT_EQ(generator.form, FormGenerator);
  EXPECT_EQ(generator.pixels.capacity(), 0u);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) ASSERT_TRUE(sameColor(generator.getPixel(x, y, false), {0, 0, 0, 0}));
  // Filled with 7 so that the zeros checked below can only come from toBytes().
  std::vector<unsigned char> bytes(256 * 256 * 4, 7);
  generator.toBytes(bytes.data(), 256, 256, 4);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; }));
  // Capacity is checked rather than size, because a cleared vector can still hold its memory.
  EXPECT_EQ(generator.pixels.capacity(), 0u) << "reading made room";
  EXPECT_EQ(generator.findParameter("width")->getInt(), 256);
  EXPECT_EQ(generator.findParameter("height")->getInt(), 256);
  EXPECT_EQ(TextureCombiner().form, FormCombiner);
  EXPECT_EQ(TextureFilter().form, FormFilter);

  generator.evaluate();
  ASSERT_EQ(generator.pixels.size(), 65536u);
  for (const Color4& p : generator.pixels) ASSERT_TRUE(sameColor(p, {0, 0, 0, 0}));
}

// A released image gives its memory back and reads as transparent black,
// and the operator stays evaluated: nothing computes it a second time.
TEST(TextureBuffer, ReleasedImageReadsBlackAndIsNotComputedAgain) {
  FixedImage image(64, 32);
  image.fillWithPositions();
  image.evaluate();
  Texture* cloud = newNode<TextureFilter>();
  cloud->addInput(&image);
  cloud->evaluate();
  ASSERT_EQ(image.pixels.size(), 64u * 32u);
  // Only the filter is passed, yet the input's image must go too, so the release has to follow the
  // inputs.
  releaseTextureImages(cloud);
  for (const Texture* t : {static_cast<const Texture*>(&image), static_cast<const Texture*>(cloud)}) {
    EXPECT_EQ(t->pixels.capacity(), 0u);
    EXPECT_EQ(t->evaluated, 1);
    EXPECT_TRUE(sameColor(t->getPixel(10, 10, false), {0, 0, 0, 0}));
  }
  // With evaluated still 1, this call must not make room for pixels again.
  image.evaluate();
  EXPECT_EQ(image.pixels.capacity(), 0u);
}

TEST(TextureBuffer, ReadsOutsideWrapOrGiveTransparentBlack) {
  FixedImage image(256, 128);
  image.fillWithPositions();
  struct Case {
    int x, y;
    bool wrap;
    int expectX, expectY;  // -1: transparent black
  };
  // Each axis is mapped on its own. With wrap, a negative coordinate is negated and one just past
  // the end restarts from 0: in a width of 256, -2 reads column 2 and 257 reads column 1. Without
  // wrap both give transparent black.
  const Case cases[] = {
      {-1, 5, true, 1, 5},      {-2, 5, true, 2, 5},     {256, 5, true, 0, 5},
      {257, 5, true, 1, 5},     {3, -1, true, 3, 1},     {3, 128, true, 3, 0},
      {-1, 128, true, 1, 0},    {-1, 5, false, -1, -1},  {256, 5, false, -1, -1},
      {3, 128, false, -1, -1},  {255, 127, false, 255, 127},
      // Too far below zero for the reflection: lands on n, which is outside.
      {-256, 5, true, -1, -1},
  };
  for (const Case& c : cases) {
    const Color4 expected =
        c.expectX < 0 ? Color4{0, 0, 0, 0} : image.pixels[c.expectX + c.expectY * image.width];
    EXPECT_TRUE(sameColor(image.getPixel(c.x, c.y, c.wrap), expected))
        << "(" << c.x << ", " << c.y << ") wrap " << c.wrap;
  }
}

TEST(TextureBuffer, WritesOutsideAreDropped) {
  FixedImage image(256, 256);
  // In a row-major buffer, index 256 + 0 * 256 is the pixel (0, 1), so without a check on x the
  // first write would colour the next row.
  for (auto [x, y] : {std::pair{256, 0}, {-1, 0}, {0, 256}, {0, -1}}) {
    image.setPixel(x, y, {1, 1, 1, 1});
  }
  for (const Color4& p : image.pixels) ASSERT_TRUE(sameColor(p, {0, 0, 0, 0}));
  EXPECT_FALSE(image.inside(256, 0));
  EXPECT_TRUE(image.inside(255, 255));
}

TEST(TextureBuffer, ChannelsClampThenScaleBy255Truncated) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    int byte;
  };
  // 0.999 * 255 is 254.745 and 0.5 * 255 is 127.5; both lose their fraction. NaN must give 0, and
  // 2 / 255 must come back as 2, not slip to 1 through rounding.
  const Case cases[] = {{1.5f, 255}, {1.0f, 255}, {0.999f, 254}, {0.5f, 127}, {0.0f, 0},
                        {-0.2f, 0},  {nan, 0},    {inf, 255},    {-inf, 0},   {2.0f / 255, 2}};
  for (const Case& c : cases) EXPECT_EQ(channelToByte(c.value), c.byte) << c.value;

  FixedImage image(1, 1);
  image.setPixel(0, 0, {1.5f, 0.5f, -0.2f, nan});
  unsigned char rgba[4] = {9, 9, 9, 9};
  image.toBytes(rgba, 1, 1, 4);
  EXPECT_EQ(rgba[0], 255);
  EXPECT_EQ(rgba[1], 127);
  EXPECT_EQ(rgba[2], 0);
  EXPECT_EQ(rgba[3], 0);
}

TEST(TextureBuffer, ToBytesWritesOnlyTheOverlap) {
  // Differs from 255 and 0, the values the two images produce, so an unwritten byte can be told
  // from a written one.
  constexpr unsigned char kUntouched = 0xAB;
  // Larger than the destination: only its top-left part arrives.
  FixedImage large(512, 512);
  large.fill({1, 1, 1, 1});
  std::vector<unsigned char> small(256 * 256 * 4, kUntouched);
  large.toBytes(small.data(), 256, 256, 4);
  for (unsigned char byte : small) ASSERT_EQ(byte, 255);

  // Smaller than the destination: bytes around it stay as they were.
  FixedImage tiny(2, 3);
  tiny.fill({0, 0, 0, 0});
  std::vector<unsigned char> wide(4 * 4 * 4, kUntouched);
  tiny.toBytes(wide.data(), 4, 4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const unsigned expected = x < 2 && y < 3 ? 0 : kUntouched;
      // Rows are spaced by the destination's width of 4, not the image's 2: pixel (1, 2) starts at
      // byte (1 + 2 * 4) * 4 = 36.
      for (int c = 0; c < 4; ++c) ASSERT_EQ(wide[(x + y * 4) * 4 + c], expected) << x << "," << y;
    }
  }
}

TEST(TextureBuffer, MatchInputSizeFollowsTexturesOnly) {
  zarnBase sceneNode(NodeKindScene, 0);
  FixedImage filter(256, 256);
  filter.fill({1, 1, 1, 1});
  filter.evaluated = 1;
  filter.matchInputSize(&sceneNode);
  filter.matchInputSize(nullptr);
  EXPECT_EQ(filter.width, 256);
  EXPECT_EQ(filter.evaluated, 1);
  EXPECT_TRUE(sameColor(filter.pixels[0], {1, 1, 1, 1}));

  FixedImage sameSize(256, 256);
  filter.matchInputSize(&sameSize);
  EXPECT_EQ(filter.evaluated, 1);
  EXPECT_TRUE(sameColor(filter.pixels[0], {1, 1, 1, 1}));

  FixedImage input(512, 256);
  // A texture of another size passes its size to the filter's fields and parameters alike; the old
  // white pixels go, and the filter counts as not evaluated.
  filter.matchInputSize(&input);
  EXPECT_EQ(filter.width, 512);
  EXPECT_EQ(filter.height, 256);
  EXPECT_EQ(filter.findParameter("width")->getInt(), 512);
  EXPECT_EQ(filter.findParameter("height")->getInt(), 256);
  EXPECT_EQ(filter.evaluated, 0);
  ASSERT_EQ(filter.pixels.size(), 512u * 256u);
  for (const Color4& p : filter.pixels) ASSERT_TRUE(sameColor(p, {0, 0, 0, 0}));
}

TEST(TextureBuffer, ApplySizeParametersReallocatesOnlyOnChange) {
  FixedImage image(256, 256);
  image.fill({1, 1, 1, 1});
  image.evaluated = 1;
  image.applySizeParameters();
  EXPECT_EQ(image.evaluated, 1);
  EXPECT_TRUE(sameColor(image.pixels[0], {1, 1, 1, 1}));

  // The new value reaches the image through applySizeParameters(); the height stays 256 and the
  // white pixels are not carried over.
  image.findParameter("width")->setInt(512);
  image.applySizeParameters();
  EXPECT_EQ(image.width, 512);
  EXPECT_EQ(image.height, 256);
  EXPECT_EQ(image.evaluated, 0);
  ASSERT_EQ(image.pixels.size(), 512u * 256u);
  EXPECT_TRUE(sameColor(image.pixels[0], {0, 0, 0, 0}));
}
