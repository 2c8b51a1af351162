// Grabbing frames runs the real show and stops after the last wanted frame.
#include "shell/frame_grab.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/registry.h"
#include "texture/texture.h"

namespace {

TEST(FrameGrab, ReturnsTheChosenFramesAtTheRequestedSizeAndStops) {
  FrameGrabRequest request;
  request.width = 320;
  request.height = 200;
  request.frames = {2, 0, 5};
  request.keys = {{0.1, '3', true}, {0.2, '3', false}};  // 1/30 s frames: frames 3..5
  int calls = 0;
  request.beforeSwap = [&](int, int) { ++calls; };
  int status = -1;
  const std::vector<GrabbedFrame> frames = grabFrames(request, &status);

  EXPECT_EQ(status, 0);
  EXPECT_EQ(calls, 6);  // frames 0..5, then the show ended
  ASSERT_EQ(frames.size(), 3u);
  const int numbers[] = {0, 2, 5};
  const int effects[] = {-1, 0, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frames[i].frame, numbers[i]);
    EXPECT_EQ(frames[i].effectIndex, effects[i]);
    EXPECT_EQ(frames[i].width, 320);
    EXPECT_EQ(frames[i].height, 200);
    EXPECT_EQ(frames[i].rgb.size(), 320u * 200u * 3u);
  }
  // Nothing is drawn on the first frame: the cleared, black back buffer.
  EXPECT_TRUE(std::all_of(frames[0].rgb.begin(), frames[0].rgb.end(),
                          [](unsigned char c) { return c == 0; }));
}

// Once the effects are ready every texture is on the GPU, and the show
// frees the float images, of the registered textures and of their inputs
// alike, without marking anything for a second computation. (Runs that
// keep them, as the content dump does, are the dump's and the closing
// scene's tests.)
TEST(FrameGrab, TextureImagesAreFreedOnceTheEffectsAreReady) {
  FrameGrabRequest request;
  request.frames = {0};
  request.startMusic = [] {};
  int status = -1;
  ASSERT_EQ(grabFrames(request, &status).size(), 1u);
  ASSERT_EQ(status, 0);
  int textures = 0;
  gRegistry.forEach([&](zarnBase* node) {
    const Texture* texture = asTexture(node);
    if (!texture) return;
    ++textures;
    EXPECT_EQ(texture->pixels.capacity(), 0u);
    EXPECT_EQ(texture->evaluated, 1);
    for (int i = 0; i < texture->inputCount(); ++i) {
      if (const Texture* input = asTexture(texture->inputAt(i))) {
        EXPECT_EQ(input->pixels.capacity(), 0u);
      }
    }
  });
  EXPECT_GE(textures, 17) << "the library's 13 and the closing scene's 4";
}

}  // namespace
