// The layer's draw calls per frame, each effect with its number key held
// 4 s into the show: a browser pays for every WebGL draw on the CPU, so
// each effect's budget is pinned at what the batching achieves (a change
// that splits batches again fails here), and nothing the show calls may be
// reported as unsupported. Through the layer, the show once took 11 to 51
// draws a frame (569 for the motions), one per modelview; the travelling
// cubes keep two a cube, their sprites and their faces being drawn under
// different textures and blending in turn.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/gl_layer/gl_layer.h"
#include "shell/frame_grab.h"

namespace {

struct EffectBudget {
  const char* name;
  char key;
  int effectIndex;
  unsigned draws;  // at most, per frame
};

// Test names and failures show the effect by name.
void PrintTo(const EffectBudget& effect, std::ostream* out) { *out << effect.name; }

constexpr int kFps = 10;
constexpr int kMeasuredFrame = 4 * kFps;  // 4 s in

class DrawBudget : public ::testing::TestWithParam<EffectBudget> {};

TEST_P(DrawBudget, EffectStaysWithinItsDrawsPerFrame) {
  const EffectBudget& effect = GetParam();
  FrameGrabRequest request;
  request.framesPerSecond = kFps;
  request.frames = {kMeasuredFrame + 1};
  request.keys = {{0.0, effect.key, true}};
  request.startMusic = [] {};
  int measuredEffect = -1;
  unsigned draws = 0;
  // Before the next frame's swap, the counter holds the measured frame's.
  request.beforeSwap = [&](int frame, int effectIndex) {
    if (frame == kMeasuredFrame) measuredEffect = effectIndex;
    if (frame == kMeasuredFrame + 1) draws = gl_layer::counters().drawsLastFrame;
  };
  int status = -1;
  ASSERT_EQ(grabFrames(request, &status).size(), 1u);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(measuredEffect, effect.effectIndex);
  EXPECT_LE(draws, effect.draws) << effect.name;
  EXPECT_GT(draws, 0u) << effect.name;
  EXPECT_EQ(gl_layer::counters().unsupported, 0u) << "see the layer's reports on standard error";
}

INSTANTIATE_TEST_SUITE_P(Effects, DrawBudget,
                         ::testing::Values(EffectBudget{"lake", '1', 0, 4},
                                           EffectBudget{"loose_lines", '2', 1, 5},
                                           EffectBudget{"travelling_cubes", '3', 2, 37},
                                           EffectBudget{"past_memories", '4', 3, 4},
                                           EffectBudget{"shadecluster", '5', 4, 4},
                                           EffectBudget{"motions", '6', 5, 5},
                                           EffectBudget{"end_of_intro", '7', 6, 6}),
                         [](const ::testing::TestParamInfo<EffectBudget>& info) {
                           return std::string(info.param.name);
                         });

// The whole show, every effect and every switch between them, at ten
// frames a second: nothing it calls may be reported as unsupported.
TEST(WholeShow, CallsNothingTheLayerDoesNotDo) {
  constexpr int kSparseFps = 10;
  FrameGrabRequest request;
  request.framesPerSecond = kSparseFps;
  request.startMusic = [] {};
  int frames = 0;
  request.beforeSwap = [&](int, int) { ++frames; };
  int status = -1;
  grabFrames(request, &status);
  EXPECT_EQ(status, 0);
  EXPECT_GT(frames, 120 * kSparseFps) << "the show ended early";
  EXPECT_EQ(gl_layer::counters().unsupported, 0u) << "see the layer's reports on standard error";
}

}  // namespace
