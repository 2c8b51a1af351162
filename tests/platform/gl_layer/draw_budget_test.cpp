// The layer's draw calls per frame, each effect with its number key held
// 4 s into the show: a software rasteriser and a browser pay for every
// GLES draw on the CPU, so the budget of each effect is pinned at what the
// batching achieves (a change that splits batches again fails here).
#include <gtest/gtest.h>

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
}

INSTANTIATE_TEST_SUITE_P(Effects, DrawBudget,
                         ::testing::Values(EffectBudget{"lake", '1', 0, 11},
                                           EffectBudget{"loose_lines", '2', 1, 14},
                                           EffectBudget{"travelling_cubes", '3', 2, 51},
                                           EffectBudget{"past_memories", '4', 3, 15},
                                           EffectBudget{"shadecluster", '5', 4, 24},
                                           EffectBudget{"motions", '6', 5, 569},
                                           EffectBudget{"end_of_intro", '7', 6, 18}),
                         [](const ::testing::TestParamInfo<EffectBudget>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
