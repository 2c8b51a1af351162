// golden_image.h: grabbed show frames against reviewed reference pictures.
//
// A reference lives in tests/effects/golden/NAME.png. Every comparison also
// writes the picture it got to <build dir>/test-output/NAME.png, so a
// failing or new frame can be looked at; setting ORMEL_UPDATE_GOLDEN=1
// copies it over the reference instead of comparing (review it first).
//
//     const GrabbedFrame& frame = ...;
//     EXPECT_TRUE(matchesGolden("lake_10s", frame.width, frame.height, frame.rgb));
//
// Pictures of the software rasteriser may move by a level here and there
// between driver versions, so the match is by tolerance: few pixels may
// differ noticeably and the mean difference must stay small.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// RGB rows, top row first.
bool writePngRgb(const std::string& path, int width, int height,
                 const std::vector<unsigned char>& rgb);
// Empty when the file cannot be read.
std::vector<unsigned char> readPngRgb(const std::string& path, int* width, int* height);

::testing::AssertionResult matchesGolden(const std::string& name, int width, int height,
                                         const std::vector<unsigned char>& rgb);
