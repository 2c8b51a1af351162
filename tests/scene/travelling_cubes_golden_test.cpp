// The travelling cubes as the show draws them: the real main loop on the
// virtual backend, '3' held from the start, the frame at 3 s of show time.
// Two pictures are pinned: the finished frame (echo trail over the turning
// cloud, caption) and the 256 x 256 capture it was built from, where the
// cubes and their corner flares show sharply.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/api/gl_api.h"
#include "shell/frame_grab.h"
#include "support/golden_image.h"
#include "texture/texture_handles.h"

namespace {

constexpr int kFramesPerSecond = 30;
// Frame k is drawn with the time the previous frame ended at: k / 30 s.
constexpr int kFrameAtThreeSeconds = 3 * kFramesPerSecond;
constexpr int kKeyThree = '3';  // selects effect index 2
constexpr int kTargetSize = 256;

// Rasterisation may differ slightly between GL drivers and versions; a
// wrong camera, texture or blend moves far more than this.
const ormel_test::GoldenSet kGolden{.folder = "tests/scene/golden",
                                    .noticeable = 24,
                                    .maxDifferingShare = 0.005,
                                    .maxMeanDifference = 1.0};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // top row first
};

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

TEST(TravellingCubesGolden, EffectTwoAfterThreeSeconds) {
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

  EXPECT_TRUE(ormel_test::matchesGolden(kGolden, "travelling_cubes_3s", frames[0].width,
                                        frames[0].height, frames[0].rgb));
  EXPECT_TRUE(ormel_test::matchesGolden(kGolden, "travelling_cubes_3s_capture", target.width,
                                        target.height, target.rgb));
}

}  // namespace
