// golden_image.h: grabbed frames against reviewed reference pictures.
//
// A reference lives in <source dir>/<folder>/NAME.png. Every comparison
// also writes the picture it got to <build dir>/test-output/NAME.png, so a
// failing or new frame can be looked at; setting ORMEL_UPDATE_GOLDEN=1
// copies it over the reference instead of comparing (review it first).
//
//     const ormel_test::GoldenSet kGolden{"tests/effects/golden"};
//     EXPECT_TRUE(matchesGolden(kGolden, "lake_10s", frame.width, frame.height, frame.rgb));
//
// Pictures of the software rasteriser may move by a level here and there
// between driver versions, so the match is by tolerance: few pixels may
// differ noticeably and the mean difference must stay small.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ormel_test {

// Where a group of references lives and how far a frame may stray from them.
struct GoldenSet {
  std::string folder;               // under the source tree
  int noticeable = 48;              // a channel off by more makes a differing pixel
  double maxDifferingShare = 0.01;  // of all pixels
  double maxMeanDifference = 2.0;   // mean absolute difference per channel
};

// RGB rows, top row first.
bool writePngRgb(const std::string& path, int width, int height,
                 const std::vector<unsigned char>& rgb);
// Empty when the file cannot be read.
std::vector<unsigned char> readPngRgb(const std::string& path, int* width, int* height);

::testing::AssertionResult matchesGolden(const GoldenSet& set, const std::string& name, int width,
                                         int height, const std::vector<unsigned char>& rgb);

}  // namespace ormel_test
