// Loose lines, past memories, motions and the shadecluster inside the real
// show: start-up in the show's own order, then each effect held by its
// number key in turn, as a viewer would call it up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "effects/shade_cluster_effect.h"
#include "platform/api/gl_api.h"
#include "support/golden_image.h"
#include "shell/frame_grab.h"

namespace {

const ormel_test::GoldenSet kGolden{"tests/effects/golden"};

constexpr int kFramesPerSecond = 30;
// Each key goes down just before the previous one is let go, so that no
// frame falls back to the timeline's choice.
constexpr double kOverlap = 0.005;
constexpr double kHeldToTheEnd = 1e9;

// With these keys the shadecluster cloud first passes density 2.0 on this
// frame; the one after it starts again from the centre.
constexpr int kDensityLimitFrame = 2077;

struct EffectWindow {
  const char* name;
  int key;
  double start, end;  // seconds the key is held
  int effectIndex;
  int goldenFrame;    // the reference picture; frame n is drawn at n / 30 s
};

constexpr EffectWindow kWindows[] = {
    {"loose_lines_1s5", '2', 0.0, 1.6, 1, 45},
    {"past_memories_3s", '4', 1.6, 3.2, 3, 90},
    {"motions_4s9", '6', 3.2, 5.0, 5, 147},
    {"shadecluster_density_limit", '5', 5.0, kHeldToTheEnd, 4, kDensityLimitFrame},
};

// 'R' held for the first two frames of the shadecluster: the cloud starts
// from a reset there, whatever start-up left in the random stream.
constexpr double kResetKeyDown = 5.0 - kOverlap;
constexpr double kResetKeyUp = 5.05;
constexpr int kFirstResetFrame = 150;  // still motions: '6' is let go at 5.005 s
constexpr int kFirstClusterFrame = 151;

struct FrameRecord {
  int effectIndex = -1;
  int modelviewDepth = 0;
  float density = 0.0f;
  int litCount = 0;
  int walkerSpread = 0;  // farthest any walker is from the centre on an axis
};

struct ShowRun {
  int status = -1;
  std::string output;  // standard output of the whole show
  std::map<int, GrabbedFrame> frames;
  std::map<int, FrameRecord> records;  // every frame, just before its swap
};

const ShowRun& showRun() {
  static const ShowRun run = [] {
    ShowRun result;
    FrameGrabRequest request;
    request.framesPerSecond = kFramesPerSecond;
    for (const EffectWindow& w : kWindows) {
      request.frames.push_back(w.goldenFrame);
      request.keys.push_back({w.start - kOverlap, w.key, true});
      if (w.end < kHeldToTheEnd) request.keys.push_back({w.end + kOverlap, w.key, false});
    }
    request.frames.push_back(kDensityLimitFrame + 1);  // the show runs up to here
    request.keys.push_back({kResetKeyDown, 'R', true});
    request.keys.push_back({kResetKeyUp, 'R', false});
    request.beforeSwap = [&result](int frame, int effect) {
      FrameRecord r;
      r.effectIndex = effect;
      glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &r.modelviewDepth);
      r.density = gShadeClusterEffect.density;
      r.litCount = gShadeClusterEffect.litCount();
      for (int i = 0; i < ShadeClusterEffect::kWalkerSlots; ++i) {
        const ShadeClusterWalker& w = gShadeClusterEffect.walker(i);
        for (int c : {w.x, w.y, w.z}) r.walkerSpread = std::max(r.walkerSpread, std::abs(c - 40));
      }
      result.records[frame] = r;
    };
    testing::internal::CaptureStdout();
    for (GrabbedFrame& f : grabFrames(request, &result.status)) result.frames[f.frame] = f;
    result.output = testing::internal::GetCapturedStdout();
    return result;
  }();
  return run;
}

// Each shows as reviewed, and every frame, with its backdrops and captions,
// leaves the modelview stack where it found it.
TEST(ImmediateEffectsShow, FramesMatchTheReviewedPicturesAndKeepTheModelviewStack) {
  const ShowRun& run = showRun();
  ASSERT_EQ(run.status, 0);
  ASSERT_GT(run.records.size(), static_cast<std::size_t>(kDensityLimitFrame));
  for (const auto& [frame, r] : run.records) ASSERT_EQ(r.modelviewDepth, 1) << frame;
  for (const EffectWindow& w : kWindows) {
    SCOPED_TRACE(w.name);
    ASSERT_EQ(run.frames.count(w.goldenFrame), 1u);
    const GrabbedFrame& f = run.frames.at(w.goldenFrame);
    EXPECT_EQ(f.effectIndex, w.effectIndex);
    EXPECT_TRUE(ormel_test::matchesGolden(kGolden, w.name, f.width, f.height, f.rgb));
  }
}

// 'R' prints the density of the last shadecluster frame (none drawn yet)
// and resets the cloud on every frame it is held, also while another effect
// is shown; the frame after the second reset lights only cells next to the
// centre. The main loop resets the cloud right after drawing a frame whose
// density passed 2.0 (more than 10,240 lit cells), so that frame still
// shows the whole cloud (its reference picture) and the next one starts
// from the centre.
TEST(ImmediateEffectsShow, ShadeClusterIsResetByTheKeyAndAfterTheFrameThatPassedTheDensityLimit) {
  const ShowRun& run = showRun();
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "dens: 0.000000\ndens: 0.000000\n");
  const FrameRecord& first = run.records.at(kFirstResetFrame);
  EXPECT_EQ(first.effectIndex, 5);
  EXPECT_EQ(first.walkerSpread, 0);
  const FrameRecord& next = run.records.at(kFirstClusterFrame);
  EXPECT_EQ(next.effectIndex, 4);
  EXPECT_EQ(next.walkerSpread, 2);
  EXPECT_GT(next.litCount, 0);
  EXPECT_LE(next.litCount, 2 * ShadeClusterEffect::kWalkerSlots);
  int resets = 0;
  for (const auto& [frame, r] : run.records) {
    if (frame <= kFirstClusterFrame) continue;
    ASSERT_EQ(r.effectIndex, 4) << frame;
    if (r.density > 2.0f) {
      ++resets;
      EXPECT_EQ(frame, kDensityLimitFrame);
      EXPECT_GT(r.litCount, 10240);
      EXPECT_EQ(r.walkerSpread, 0) << "reset after frame " << frame;
    } else {
      EXPECT_GT(r.walkerSpread, 0) << "no reset after frame " << frame;
    }
  }
  EXPECT_EQ(resets, 1);
  const FrameRecord& after = run.records.at(kDensityLimitFrame + 1);
  EXPECT_LE(after.litCount, 2 * ShadeClusterEffect::kWalkerSlots);
}

}  // namespace
