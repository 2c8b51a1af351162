// font_context.h: one GL context for every test of a binary that draws text.
//
// The outline font is built once per process into the context that is
// current at the first Text3D::init, so the tests that draw letters share
// a single context that lives as long as the process, instead of one per
// test.
//
//     class MyText : public FontContextTest {};
//     TEST_F(MyText, Draws) { Text3D t; t.init(); t.drawString("a"); }
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr int kWidth = 640;
constexpr int kHeight = 480;

class FontContextTest : public ::testing::Test {
 protected:
  // Makes the shared context current (creating it on first use), resets
  // the GL state the drawers touch and clears to black.
  void SetUp() override;
};

// Back-buffer luminance (the red channel), kWidth x kHeight, bottom row first.
std::vector<unsigned char> grabRed();
// Writes the back buffer to <build dir>/test-output/<name>.png for review.
// The back buffer as RGB rows, top row first.
std::vector<unsigned char> frameTopFirst();
void saveFrame(const std::string& name);

// Lit pixels of the back buffer (any channel above zero).
struct LitArea {
  int count = 0;
  int left = kWidth, right = -1, bottom = kHeight, top = -1;
  int brightest = 0;  // largest channel value
};
LitArea litArea(int x0 = 0, int y0 = 0, int x1 = kWidth, int y1 = kHeight);
