// The whole show on the virtual backend, with the timeline driven by a
// scripted song position and held keys. Each case runs the show once.
#include "shell/main_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/motions_effect.h"
#include "platform/api/gl_api.h"
#include "platform/virtual/virtual_backend.h"
#include "scene/extensions.h"
#include "shell/window_framework.h"

namespace {

class Show : public ::testing::Test {
 protected:
  void SetUp() override {
    vb.setFrameRate(10);  // frame n starts at n / 10 s
    vb.setBeforeSwap([this] { drawn.push_back(currentEffectIndex()); });
    platform::setBackend(&vb);
  }
  void TearDown() override { platform::setBackend(nullptr); }

  platform::VirtualBackend vb;
  std::vector<int> drawn;  // the effect index of every frame, in order
};

int count(const std::string& text, const std::string& word) {
  int n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST_F(Show, TimelineFollowsPositionsAndHeldKeys) {
  // Position reported at the end of frame n, and what frame n must draw.
  const int positions[] = {0, 1, 2, 4, 4, 5, 5, 5, 6, 8, 9, 9, 12, 14, 22, 24, 32};
  const std::vector<int> expected = {
      -1,    // the first frame draws nothing; position 0 then selects effect 0
      0, 0,  //
      6, 6,  // '7' held: effect 6 whatever the position
      1, 1,  // released at position 4: effect 1 returns at once
      6, 6,  // held again, released at position 5: 6 stays ...
      6, 3,  // ... until position 8 selects 3
      4, 4,  // '2' and '5' held together: the higher wins
      2, 4, 5,
      6};  // position 32: this frame is finished, then the show ends
  int frame = 0;
  ShowOptions options;
  options.position = [&] { return positions[frame++]; };
  vb.pressKey(0.3, '7');
  vb.releaseKey(0.5, '7');
  vb.pressKey(0.7, '7');
  vb.releaseKey(0.8, '7');
  vb.pressKey(1.1, '2');
  vb.pressKey(1.1, '5');
  vb.releaseKey(1.2, '2');
  vb.releaseKey(1.2, '5');
  vb.pressKey(1.3, 'R');  // held for frames 13 and 14
  vb.releaseKey(1.5, 'R');

  testing::internal::CaptureStdout();
  EXPECT_EQ(runShow(options), 0);
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(frame, 17);
  EXPECT_EQ(count(out, "dens: "), 2) << out;
  EXPECT_EQ(vb.nativeWindow(), nullptr);  // closed after the loop
  // Drawn once (frame 15, delta 0.1 s), motions grew by that frame's delta.
  EXPECT_FLOAT_EQ(gMotionsEffect.growth, 0.1f);
}

// The first frame draws nothing, so its back buffer is swapped with the
// GL state the start-up left: the start-up projection (aspect fixed at
// 1.33, whatever the window), back faces culled, lighting off.
TEST_F(Show, StartUpOpensFullscreenAndLeavesItsProjectionForTheEmptyFirstFrame) {
  vb.setClientSize(1000, 500);
  GLfloat projection[16] = {};
  GLint cullFace = 0;
  bool culling = false, lighting = true;
  std::string title;
  vb.setBeforeSwap([&] {
    if (vb.swapCount() != 0) return;
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    culling = glIsEnabled(GL_CULL_FACE);
    lighting = glIsEnabled(GL_LIGHTING);
    title = vb.title();
  });
  std::vector<StartupStep> steps;
  ShowOptions options;
  options.position = [] { return 32; };
  options.startupStep = [&](StartupStep step) { steps.push_back(step); };
  EXPECT_EQ(runShow(options), 0);
  EXPECT_EQ(vb.swapCount(), 1);

  EXPECT_EQ(steps, (std::vector<StartupStep>{StartupStep::WindowOpen, StartupStep::TexturesBuilt,
                                             StartupStep::EffectsReady,
                                             StartupStep::MusicStarted}));
  EXPECT_EQ(title, "zarntest");
  EXPECT_EQ(vb.requestedPixelFormat().colorBits, 32);
  EXPECT_EQ(vb.steps()[1], platform::WindowStep::ChangeDisplayMode);  // fullscreen asked for

  const double f = 1.0 / std::tan(40.0 * M_PI / 180.0);
  const double zNear = 30.0, zFar = 3000.0;
  const double a = (zFar + zNear) / (zNear - zFar), b = 2 * zFar * zNear / (zNear - zFar);
  const double expected[16] = {f / 1.33, 0, 0, 0, 0, f, 0, 0, 0, 0, a, -1, 0, 0, b, 0};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(projection[i], expected[i], 1e-4) << i;
  EXPECT_TRUE(culling);
  EXPECT_EQ(cullFace, GL_BACK);
  EXPECT_FALSE(lighting);
}

TEST_F(Show, EscapeHeldAtTheStartSkipsTheLoop) {
  vb.pressKey(0.0, kVkEscape);
  EXPECT_EQ(runShow(), 0);
  EXPECT_EQ(vb.swapCount(), 0);
  EXPECT_EQ(vb.nativeWindow(), nullptr);
}

// A tap of Escape while the show builds, down after the window opened and
// up again before the loop would start, ends the show before its first
// frame, as Escape held at that moment does.
TEST_F(Show, EscapeTappedDuringStartUpSkipsTheLoop) {
  constexpr std::uint64_t kStartUpWork = 2500;  // a quarter of a second per step
  int frames = 0;
  ShowOptions options;
  options.position = [&] { return ++frames < 3 ? 0 : 32; };  // a show missing the tap ends anyway
  options.startupStep = [&](StartupStep step) {
    vb.advanceCounter(kStartUpWork);
    if (step == StartupStep::WindowOpen) vb.pressKey(vb.clockSeconds(), kVkEscape);
    if (step == StartupStep::TexturesBuilt) vb.releaseKey(vb.clockSeconds(), kVkEscape);
  };
  EXPECT_EQ(runShow(options), 0);
  EXPECT_EQ(vb.swapCount(), 0);
  EXPECT_EQ(vb.nativeWindow(), nullptr);
}

TEST_F(Show, CloseRequestEndsTheLoopAfterTheCurrentFrame) {
  vb.requestClose(0.25);  // due after frame 2's swap, seen by its Escape test
  ShowOptions options;
  options.position = [] { return 0; };
  EXPECT_EQ(runShow(options), 0);
  EXPECT_EQ(vb.swapCount(), 3);
}

TEST_F(Show, MinimisedWindowKeepsTheLastAspect) {
  std::vector<float> aspects;
  vb.setClientSize(1000, 500);
  vb.setBeforeSwap([&] {
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    aspects.push_back(m[5] / m[0]);
    if (vb.swapCount() == 1) vb.setClientSize(1000, 0);
  });
  vb.pressKey(0.0, '1');
  vb.requestClose(0.3);
  ShowOptions options;
  options.position = [] { return 1; };
  EXPECT_EQ(runShow(options), 0);
  ASSERT_EQ(aspects.size(), 3u);
  for (float aspect : aspects) EXPECT_FLOAT_EQ(aspect, 2.0f);
}

TEST_F(Show, FailedWindowEndsWithStatusOne) {
  vb.failStep(platform::WindowStep::CreateGlContext);
  EXPECT_EQ(runShow(), 1);
  ASSERT_EQ(vb.messageBoxes().size(), 1u);
  EXPECT_EQ(vb.messageBoxes()[0].text, "Can't Create A GL Rendering Context.");
  EXPECT_EQ(vb.swapCount(), 0);
}

// The box is recorded in the dying process; it reports it on the way out.
platform::VirtualBackend* gDyingBackend = nullptr;
void reportBoxes() {
  for (const platform::MessageBoxRecord& box : gDyingBackend->messageBoxes())
    std::fprintf(stderr, "[%s|%s|%d]\n", box.caption.c_str(), box.text.c_str(),
                 static_cast<int>(box.buttons));
}

TEST_F(Show, MissingMultitextureEntryPointShowsItsBoxAndExitsWithOne) {
#ifdef ORMEL_GL_LAYER
  GTEST_SKIP() << "the GL layer answers for its own multitexture entry points, which no backend can hide";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        vb.hideProc("glActiveTextureARB");
        gDyingBackend = &vb;
        std::atexit(reportBoxes);
        runShow();
      },
      testing::ExitedWithCode(1), "\\[error\\|glActiveTextureARB\\|0\\]");
}

}  // namespace
