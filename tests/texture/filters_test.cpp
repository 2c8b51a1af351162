/*
 * Runs the convolution and distort filters and the multiplying mixer on small images with known
 * pixels and compares single output pixels or whole images. Each test fills its inputs, sets
 * parameters by name, attaches the inputs and only then calls evaluate(), after which the node's
 * own pixels hold the result. Inputs are attached by address, so they are declared before the node
 * that reads them and outlive it. Edge behaviour gets the most attention, since convolution,
 * distortion and mixing each treat reads outside the image differently.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/variable.h"
#include "texture/texture_filters.h"
#include "texture/texture_mixers.h"
#include "texture_fixtures.h"

using texture_test::FixedImage;
using texture_test::sameColor;

namespace {

// Each vector is one kernel row, with x, y and z weighting the left, centre and right column. The
// scale parameter is left alone, so callers that expect plain copies depend on its default not
// changing the sum.
void setKernel(zarnFilterConvolution& filter, Vec3 above, Vec3 row, Vec3 below) {
  filter.findParameter("conv1")->setVector(above.x, above.y, above.z);
  filter.findParameter("conv2")->setVector(row.x, row.y, row.z);
  filter.findParameter("conv3")->setVector(below.x, below.y, below.z);
}

// The expected alpha is 0 because the convolution writes no alpha of its own, whatever the input
// holds.
Color4 opaqueRgb(const Color4& c) { return {c.r, c.g, c.b, 0.0f}; }

}  // namespace

TEST(ConvolutionFilter, IdentityKernelCopiesRgbAndDropsAlpha) {
  FixedImage input(256, 256);
  input.fillWithPositions();
  zarnFilterConvolution filter;
  setKernel(filter, {0, 0, 0}, {0, 1, 0}, {0, 0, 0});
  filter.addInput(&input);
  filter.evaluate();
  for (int i = 0; i < 256 * 256; ++i) {
    ASSERT_TRUE(sameColor(filter.pixels[i], opaqueRgb(input.pixels[i]))) << i;
  }
}

// A kernel that picks one neighbour shows where reads past an edge land:
// -1 reflects onto 1, the size wraps onto 0.
TEST(ConvolutionFilter, NeighboursPastTheEdgeWrap) {
  // Height differs from width so that wrapping by the wrong dimension shows: row 128 has to become
  // row 0 although column 128 is an ordinary column.
  FixedImage input(256, 128);
  input.fillWithPositions();
  struct Case {
    Vec3 above, row, below;
    int x, y;            // output pixel
    int sourceX, sourceY;  // the input pixel it must copy
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 0, 7, 1, 7},      // left of column 0
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, 255, 7, 0, 7},    // right of the last column
      {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}, 9, 0, 9, 1},      // above row 0
      {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, 9, 127, 9, 0},    // below the last row
      {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0, 1, 1},      // the corner, both ways
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 100, 7, 99, 7},   // inside: plain neighbour
  };
  for (const Case& c : cases) {
    // A new filter for each case keeps kernel and result of the previous one out of the
    // comparison.
    zarnFilterConvolution filter;
    setKernel(filter, c.above, c.row, c.below);
    filter.addInput(&input);
    filter.evaluate();
    EXPECT_TRUE(sameColor(filter.getPixel(c.x, c.y, false),
                          opaqueRgb(input.getPixel(c.sourceX, c.sourceY, false))))
        << c.x << ", " << c.y;
  }
}

TEST(ConvolutionFilter, DefaultSharpensWithoutClampingAndScales) {
  FixedImage input(256, 256);
  input.fill({0.5f, 0.5f, 0.5f, 1.0f});
  input.setPixel(10, 10, {1.0f, 1.0f, 1.0f, 1.0f});
  zarnFilterConvolution filter;
  filter.findParameter("scale")->setFloat(2.0f);
  filter.addInput(&input);
  filter.evaluate();
  // 5 * 1 - 4 * 0.5 = 3, doubled; its neighbours 5 * 0.5 - 3 * 0.5 - 1 = 0.
  EXPECT_TRUE(sameColor(filter.getPixel(10, 10, false), {6.0f, 6.0f, 6.0f, 0.0f}));
  EXPECT_TRUE(sameColor(filter.getPixel(11, 10, false), {0.0f, 0.0f, 0.0f, 0.0f}));
  // In the flat area the kernel gives 5 * 0.5 - 4 * 0.5 = 0.5, which the scale doubles to 1.
  EXPECT_TRUE(sameColor(filter.getPixel(50, 50, false), {1.0f, 1.0f, 1.0f, 0.0f}));
}

TEST(DistortFilter, ZeroFrequencyShiftsByTheAmountAndWrapsOnce) {
  FixedImage input(256, 64);
  input.fillWithPositions();
  zarnFilterDistort filter;
  // At zero frequency the displacement is the same for every pixel. yamount keeps its default of
  // 4, yet the expected source stays in row y, so only x may move.
  filter.findParameter("freq")->setFloat(0.0f);
  filter.findParameter("xamount")->setFloat(4.0f);
  filter.addInput(&input);
  filter.evaluate();
  // The loops below index by these sizes, so a wrong size has to stop the test here.
  ASSERT_EQ(filter.width, 256);
  ASSERT_EQ(filter.height, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 256; ++x) {
      // Wrapping subtracts the width only when the source lies beyond it: column 251 reads 255,
      // column 253 reads 257 - 256 = 1, and 252 falls between the two rules and stays clear.
      Color4 expected{0, 0, 0, 0};  // column 252: its source is exactly 256
      if (x <= 251) expected = input.getPixel(x + 4, y, false);
      if (x >= 253) expected = input.getPixel(x + 4 - 256, y, false);
      ASSERT_TRUE(sameColor(filter.getPixel(x, y, false), expected)) << x << ", " << y;
    }
  }
}

TEST(DistortFilter, DisplacementBeyondOneSizeReadsTransparentBlack) {
  FixedImage input(256, 256);
  input.fill({1, 1, 1, 1});
  zarnFilterDistort filter;
  filter.findParameter("freq")->setFloat(0.0f);
  filter.findParameter("xamount")->setFloat(300.0f);
  filter.addInput(&input);
  filter.evaluate();
  // x + 300 - 256 stays inside for x < 212 and stays outside after.
  EXPECT_TRUE(sameColor(filter.getPixel(211, 0, false), {1, 1, 1, 1}));
  // 212 + 300 - 256 = 256 is the first source still outside after the single wrap; column 255 ends
  // at 299.
  EXPECT_TRUE(sameColor(filter.getPixel(212, 0, false), {0, 0, 0, 0}));
  EXPECT_TRUE(sameColor(filter.getPixel(255, 0, false), {0, 0, 0, 0}));
}

TEST(DistortFilter, TakesTheSizeOfItsInput) {
  FixedImage input(512, 512);
  input.fill({0.1f, 0.2f, 0.3f, 1.0f});
  zarnFilterDistort filter;
  filter.addInput(&input);
  filter.evaluate();
  EXPECT_EQ(filter.width, 512);
  EXPECT_EQ(filter.height, 512);
  // The size has to arrive in the parameter as well as in the members, since both can be read
  // afterwards.
  EXPECT_EQ(filter.findParameter("width")->getInt(), 512);
  EXPECT_EQ(filter.evaluated, 1);
  // The input is one flat colour, so the default displacement cannot change what an interior pixel
  // shows.
  EXPECT_TRUE(sameColor(filter.getPixel(300, 300, false), {0.1f, 0.2f, 0.3f, 1.0f}));
}

// A scene node or a reference is no image: the filter leaves its own
// image clear instead of reading one.
TEST(DistortFilter, InputThatIsNoTextureLeavesTheImageClear) {
  zarnBase reference;
  zarnFilterDistort filter;
  filter.addInput(&reference);
  filter.evaluate();
  EXPECT_EQ(filter.evaluated, 1);
  for (const Color4& p : filter.pixels) ASSERT_TRUE(sameColor(p, {0, 0, 0, 0}));
}

TEST(MixMul, WhiteKeepsTheImageAndTransparentBlackClearsIt) {
  FixedImage image(256, 256);
  image.fillWithPositions();
  FixedImage white(256, 256);
  white.fill({1, 1, 1, 1});
  // Never filled: the test counts on a new FixedImage being transparent black.
  FixedImage clear(256, 256);

  zarnMixMul keep;
  keep.addInput(&image);
  keep.addInput(&white);
  keep.evaluate();
  // A byte comparison is stricter than sameColor: multiplying by 1 must return each float bit for
  // bit.
  EXPECT_EQ(0, std::memcmp(keep.pixels.data(), image.pixels.data(),
                           image.pixels.size() * sizeof(Color4)));

  zarnMixMul erase;
  // The clearing image comes first here, while the white one came second above, so both input
  // positions are exercised.
  erase.addInput(&clear);
  erase.addInput(&image);
  erase.evaluate();
  for (const Color4& p : erase.pixels) ASSERT_TRUE(sameColor(p, {0, 0, 0, 0}));
}

TEST(MixMul, KeepsItsOwnSizeWhateverTheInputs) {
  FixedImage small(128, 64);
  small.fill({0.5f, 0.5f, 0.5f, 0.5f});
  FixedImage large(512, 512);
  large.fill({1, 1, 1, 1});
  zarnMixMul mix;
  mix.addInput(&small);
  mix.addInput(&large);
  mix.evaluate();
  EXPECT_EQ(mix.width, 256);
  EXPECT_EQ(mix.height, 256);
  // (127, 63) is the last pixel the small input covers, giving 0.5 * 1. One step right or down
  // there is no small input left, and the product is transparent black even though the large one
  // is white there.
  EXPECT_TRUE(sameColor(mix.getPixel(127, 63, false), {0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_TRUE(sameColor(mix.getPixel(128, 0, false), {0, 0, 0, 0}));
  EXPECT_TRUE(sameColor(mix.getPixel(0, 64, false), {0, 0, 0, 0}));
}
