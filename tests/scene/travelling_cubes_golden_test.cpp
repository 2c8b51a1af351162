// The travelling cubes as the show draws them: the real main loop on the
// virtual backend, '3' held from the start, the frame at 3 s of show time.
// Two pictures are pinned: the finished frame (echo trail over the turning
// cloud, caption) and the 256 x 256 capture it was built from, where the
// cubes and their corner flares show sharply.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scene/golden_image.h"
#include "shell/frame_grab.h"
#include "texture/texture_handles.h"

namespace {

using scene_test::Picture;

constexpr int kFramesPerSecond = 30;
// Frame k is drawn with the time the previous frame ended at: k / 30 s.
constexpr int kFrameAtThreeSeconds = 3 * kFramesPerSecond;
constexpr int kKeyThree = '3';  // selects effect index 2
constexpr int kTargetSize = 256;

// Rasterisation may differ slightly between GL drivers and versions; a
// wrong camera, texture or blend moves far more than this.
constexpr int kChannelLimit = 24;
constexpr double kMaxFarFraction = 0.005;
constexpr double kMaxMeanDifference = 1.0;

// The render target's image, top row first.
Picture readRenderTarget() {
  Picture target{kTargetSize, kTargetSize, {}};
  const std::size_t row = kTargetSize * 3;
  std::vector<unsigned char> bottomFirst(row * kTargetSize);
  glBindTexture(GL_TEXTURE_2D, gTextureHandles[kRenderTarget]);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, bottomFirst.data());
  target.rgb.resize(bottomFirst.size());
  for (int y = 0; y < kTargetSize; ++y)
    std::copy_n(&bottomFirst[row * (kTargetSize - 1 - y)], row, &target.rgb[row * y]);
  return target;
}

void expectMatchesGolden(const std::string& name, const Picture& actual) {
  SCOPED_TRACE(name);
  std::filesystem::create_directories("test-output");
  const std::string review = "test-output/" + name + ".png";
  scene_test::writePng(review, actual);
  const std::string golden = scene_test::goldenPath(name);
  if (const char* update = std::getenv("ORMEL_UPDATE_GOLDEN"); update && *update == '1') {
    ASSERT_TRUE(scene_test::writePng(golden, actual));
  }
  Picture expected;
  ASSERT_TRUE(scene_test::readPng(golden, &expected))
      << "missing " << golden << "; review " << review << " and copy it there";
  ASSERT_EQ(expected.width, actual.width);
  ASSERT_EQ(expected.height, actual.height);
  const auto d = scene_test::comparePictures(expected, actual, kChannelLimit);
  EXPECT_LE(d.farFraction, kMaxFarFraction)
      << "mean " << d.meanAbsolute << ", largest " << d.largest << "; see " << review;
  EXPECT_LE(d.meanAbsolute, kMaxMeanDifference) << "see " << review;
}

TEST(TravellingCubesGolden, EffectTwoAfterThreeSeconds) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // the show needs no sound here
  FrameGrabRequest request;
  request.framesPerSecond = kFramesPerSecond;
  request.frames = {kFrameAtThreeSeconds};
  request.keys = {{0.0, kKeyThree, true}};
  Picture target;
  request.beforeSwap = [&](int frame, int) {
    if (frame == kFrameAtThreeSeconds) target = readRenderTarget();
  };
  const auto frames = grabFrames(request);
  ASSERT_EQ(frames.size(), 1u) << "no GL context: is DISPLAY set to a running X server?";
  ASSERT_EQ(frames[0].effectIndex, 2);

  expectMatchesGolden("travelling_cubes_3s", {frames[0].width, frames[0].height, frames[0].rgb});
  expectMatchesGolden("travelling_cubes_3s_capture", target);
}

}  // namespace
