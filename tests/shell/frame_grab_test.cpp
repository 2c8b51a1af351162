// Grabbing frames runs the real show and stops after the last wanted frame.
#include "shell/frame_grab.h"

#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
