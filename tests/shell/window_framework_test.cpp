// The window framework on the virtual backend: the exact boxes of every
// failing step, the fullscreen question, the key table, the frame clock
// and the frame-rate title.
#include "shell/window_framework.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/api/gl_api.h"
#include "platform/virtual/virtual_backend.h"

namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::WindowStep;

// The compiler joins the two literals, so the box's text breaks only after "By", and the space
// that ends the first literal separates "Mode" from "Instead?".
const char* const kFullscreenQuestion =
    "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
    "Instead?";

// GoogleTest builds a new fixture for each test, so every test has its own virtual backend with
// empty lists of steps and boxes. Scripted keys, failures and answers must be set on it before the
// call that is to meet them.
class WindowFramework : public ::testing::Test {
 protected:
  void SetUp() override { platform::setBackend(&vb); }
  // The window has to close while its backend is still installed. Some tests have closed it
  // already or never got one, so closeWindow must also cope with nothing being open.
  void TearDown() override {
    closeWindow();
    platform::setBackend(nullptr);
  }
  // The last argument asks for fullscreen. With false the display mode is left alone, so the
  // fullscreen question cannot come up in tests that open this way.
  bool openWindowed() { return openWindow("zarntest", 640, 480, 32, false); }

  platform::VirtualBackend vb;
};

// Works without the fixture because each case needs a fresh backend: the count of one box and the
// last recorded step would otherwise include the cases before it. The backend lives for one turn
// of the loop, so it is uninstalled at the end of that turn.
TEST(WindowFrameworkOpening, EveryFailingStepShowsItsBoxAndLeavesNothingOpen) {
  struct Case {
    WindowStep step;
    const char* text;
  };
  const Case cases[] = {
      {WindowStep::RegisterClass, "Failed To Register The Window Class."},
      {WindowStep::CreateWindow, "Window Creation Error."},
      {WindowStep::AcquireDeviceContext, "Can't Create A GL Device Context."},
      {WindowStep::ChoosePixelFormat, "Can't Find A Suitable PixelFormat."},
      {WindowStep::SetPixelFormat, "Can't Set The PixelFormat."},
      {WindowStep::CreateGlContext, "Can't Create A GL Rendering Context."},
      {WindowStep::MakeContextCurrent, "Can't Activate The GL Rendering Context."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    platform::VirtualBackend vb;
    vb.failStep(c.step);
    platform::setBackend(&vb);
    EXPECT_FALSE(openWindow("zarntest", 640, 480, 32, false));
    EXPECT_EQ(isKeyDown(kVkEscape), -1);
    EXPECT_EQ(vb.nativeWindow(), nullptr);
    ASSERT_EQ(vb.messageBoxes().size(), 1u);  // no shutdown errors from the clean-up
    const platform::MessageBoxRecord& box = vb.messageBoxes()[0];
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, "ERROR");
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.icon, MessageIcon::Exclamation);
    // After the class exists, a failure closes everything down again.
    const bool classRegistered = c.step != WindowStep::RegisterClass;
    // A step is recorded even when it fails. A failed RegisterClass is therefore itself the last
    // entry, with nothing to undo, while a failed CreateGlContext is followed by the clean-up,
    // which ends with UnregisterClass.
    EXPECT_EQ(vb.steps().back(), classRegistered ? WindowStep::UnregisterClass : c.step);
    platform::setBackend(nullptr);
  }
}

// A refused display mode is the one failed step here that need not end the opening: the user is
// asked, and Yes carries on in a window. The answer is queued first because the box appears, and
// is answered, inside openWindow.
TEST_F(WindowFramework, AcceptingWindowedModeOpensAWindow) {
  vb.failStep(WindowStep::ChangeDisplayMode);
  vb.answerNextBox(MessageAnswer::Yes);
  ASSERT_TRUE(openWindow("zarntest", 640, 480, 32, true));
  ASSERT_EQ(vb.messageBoxes().size(), 1u);
  const platform::MessageBoxRecord& question = vb.messageBoxes()[0];
  EXPECT_EQ(question.text, kFullscreenQuestion);
  EXPECT_EQ(question.caption, "Lumo GL");
  EXPECT_EQ(question.buttons, MessageButtons::YesNo);
  EXPECT_EQ(question.icon, MessageIcon::Exclamation);
  EXPECT_TRUE(vb.cursorShown());
  EXPECT_EQ(isKeyDown(kVkEscape), 0);
}

// No gives two boxes, the question at index 0 and the closing notice at index 1. The full step
// list shows that opening stops at the refused mode: no window is created, and openWindow does not
// unregister the class.
TEST_F(WindowFramework, DecliningWindowedModeClosesWithoutAWindow) {
  vb.failStep(WindowStep::ChangeDisplayMode);
  vb.answerNextBox(MessageAnswer::No);
  EXPECT_FALSE(openWindow("zarntest", 640, 480, 32, true));
  ASSERT_EQ(vb.messageBoxes().size(), 2u);
  const platform::MessageBoxRecord& closing = vb.messageBoxes()[1];
  EXPECT_EQ(closing.text, "Program Will Now Close.");
  EXPECT_EQ(closing.caption, "ERROR");
  EXPECT_EQ(closing.buttons, MessageButtons::Ok);
  EXPECT_EQ(closing.icon, MessageIcon::Stop);
  EXPECT_EQ(vb.steps(), (std::vector<WindowStep>{WindowStep::RegisterClass,
                                                  WindowStep::ChangeDisplayMode}));
}

TEST_F(WindowFramework, FullscreenHidesTheCursorUntilClosed) {
  ASSERT_TRUE(openWindow("zarntest", 640, 480, 32, true));
  EXPECT_TRUE(vb.messageBoxes().empty());
  EXPECT_TRUE(vb.displayModeChanged());
  EXPECT_FALSE(vb.cursorShown());
  closeWindow();
  EXPECT_FALSE(vb.displayModeChanged());
  EXPECT_TRUE(vb.cursorShown());
}

TEST_F(WindowFramework, OpensWithThePixelFormatTitleAndInitialGlState) {
  ASSERT_TRUE(openWindowed());
  EXPECT_EQ(vb.title(), "zarntest");
  const platform::PixelFormat& format = vb.requestedPixelFormat();
  EXPECT_EQ(format.colorBits, 32);
  EXPECT_EQ(format.alphaBits, 0);
  EXPECT_EQ(format.depthBits, 24);
  EXPECT_EQ(format.stencilBits, 0);
  EXPECT_TRUE(format.doubleBuffer);

  GLfloat projection[16], modelview[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  // OpenGL returns matrices column by column. An orthographic box from -1 to 1 on each axis
  // differs from the identity only in element 10, -2 / (far - near) = -2 / 2 = -1. These values
  // are exact in a float, so plain equality will do.
  const GLfloat ortho[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(projection[i], ortho[i]) << i;
    EXPECT_EQ(modelview[i], identity[i]) << i;
  }
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  int width = 0, height = 0;
  getClientSize(&width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
}

// The failures are set only after the window is open, so they strike the release alone. The
// expected texts are in release order, from the current context down to the window class; a failed
// step must not keep the later ones from being tried.
TEST_F(WindowFramework, ClosingReportsEveryFailedReleaseAndGoesOn) {
  ASSERT_TRUE(openWindowed());
  for (WindowStep step : {WindowStep::ReleaseContextCurrent, WindowStep::DeleteGlContext,
                          WindowStep::ReleaseDeviceContext, WindowStep::DestroyWindow,
                          WindowStep::UnregisterClass})
    vb.failStep(step);
  closeWindow();
  const char* const expected[] = {"Release Of DC And RC Failed.", "Release Rendering Context Failed.",
                                  "Release Device Context Failed.", "Could Not Release hWnd.",
                                  "Could Not Unregister Class."};
  ASSERT_EQ(vb.messageBoxes().size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(vb.messageBoxes()[i].text, expected[i]);
    EXPECT_EQ(vb.messageBoxes()[i].caption, "SHUTDOWN ERROR");
    EXPECT_EQ(vb.messageBoxes()[i].buttons, MessageButtons::Ok);
    EXPECT_EQ(vb.messageBoxes()[i].icon, MessageIcon::Information);
  }
  // Even with DestroyWindow and the other steps failing, the window counts as gone afterwards, and
  // key queries answer -1 as they do before any opening.
  EXPECT_EQ(vb.nativeWindow(), nullptr);
  EXPECT_EQ(isKeyDown(kVkEscape), -1);
}

TEST_F(WindowFramework, KeyTableFollowsTheDrainedEvents) {
  EXPECT_EQ(isKeyDown('7'), -1);  // no window: treated as held
  vb.setFrameRate(10);
  vb.pressKey(0.0, '7');
  vb.releaseKey(0.2, '7');
  vb.requestClose(0.3);
  ASSERT_TRUE(openWindowed());
  float time = 0.0f, delta = 0.0f;
  EXPECT_EQ(isKeyDown('7'), 1);
  EXPECT_EQ(isKeyDown('1'), 0);
  // At 10 frames per second each endFrame moves the virtual clock on by 0.1 s. The first reaches
  // 0.1 with '7' still down, the second 0.2, when the release is due, and the third 0.3, when the
  // close request is.
  endFrame(&time, &delta, 3);
  EXPECT_EQ(isKeyDown('7'), 1);
  EXPECT_EQ(isKeyDown('7'), 1);  // held: every query sees it
  endFrame(&time, &delta, 3);
  EXPECT_EQ(isKeyDown('7'), 0);
  EXPECT_FALSE(closeRequested());
  endFrame(&time, &delta, 3);
  EXPECT_FALSE(pumpMessages());  // stops at the quit event
  EXPECT_TRUE(closeRequested());
}

// A tap shorter than a frame, down and up between two queries, counts as
// held for the next query of that key and for that one only; other keys'
// queries in between do not use it up.
TEST_F(WindowFramework, AKeyTappedWithinOneFrameIsSeenOnce) {
  vb.setFrameRate(10);
  vb.pressKey(0.05, 'R');
  vb.releaseKey(0.06, 'R');
  vb.pressKey(0.12, '7');  // tapped twice within the second frame: still once
  vb.releaseKey(0.13, '7');
  vb.pressKey(0.14, '7');
  vb.releaseKey(0.15, '7');
  ASSERT_TRUE(openWindowed());
  float time = 0.0f, delta = 0.0f;
  EXPECT_EQ(isKeyDown('R'), 0);
  EXPECT_EQ(isKeyDown('7'), 0);
  endFrame(&time, &delta, 3);  // 0.1 s: 'R' was tapped
  EXPECT_EQ(isKeyDown('1'), 0);
  EXPECT_EQ(isKeyDown('R'), 1);
  EXPECT_EQ(isKeyDown('R'), 0);
  // The clock stands at 0.1 s and the first event of '7' is due at 0.12, so there is no tap to
  // report yet.
  EXPECT_EQ(isKeyDown('7'), 0);
  endFrame(&time, &delta, 3);  // 0.2 s: '7' was tapped twice
  EXPECT_EQ(isKeyDown('R'), 0);
  EXPECT_EQ(isKeyDown('7'), 1);
  EXPECT_EQ(isKeyDown('7'), 0);
}

TEST_F(WindowFramework, ClockCountsFromTheOpeningAndStartsWithDeltaZero) {
  // The counter runs at 1000 counts per second, so the 2500 counts of start-up work are 2.5 s, and
  // the first frame's 10 counts bring the time to 2.51.
  vb.setClock(1000, 10);  // 10 ms per frame
  ASSERT_TRUE(openWindowed());
  vb.advanceCounter(2500);  // start-up work
  resetClock();
  float time = -1.0f, delta = -1.0f;
  endFrame(&time, &delta, 3);
  EXPECT_EQ(time, static_cast<float>(2.51));
  EXPECT_EQ(delta, 0.0f);
  endFrame(&time, &delta, 3);
  EXPECT_EQ(time, static_cast<float>(2.52));
  EXPECT_FLOAT_EQ(delta, 0.01f);
  vb.advanceCounter(5000);  // a stalled frame is not clamped
  endFrame(&time, &delta, 3);
  EXPECT_FLOAT_EQ(delta, 5.01f);
  // resetClock only makes the next delta zero; the time still counts from the opening. The stalled
  // frame ended at 2.52 + 5.01 = 7.53, and the next one ends at 7.54.
  resetClock();
  endFrame(&time, &delta, 3);
  EXPECT_EQ(time, static_cast<float>(7.54));
  EXPECT_EQ(delta, 0.0f);
}

TEST_F(WindowFramework, TitleShowsTheMeanPerFrameRateEveryHundredFrames) {
  vb.setClock(1000, 0);  // the test moves the counter itself
  ASSERT_TRUE(openWindowed());
  resetClock();
  float time = 0.0f, delta = 0.0f;
  endFrame(&time, &delta, 3);  // delta 0: counts, adds no rate
  // Frames 2 to 51 are the 50 fast ones and 52 to 99 are 48 slow ones. The call after the loop
  // adds the 49th slow frame and is the hundredth in all, the one that changes the title.
  for (int frame = 2; frame <= 99; ++frame) {
    vb.advanceCounter(frame <= 51 ? 10 : 50);  // 50 frames at 100/s, then 20/s
    endFrame(&time, &delta, 3);
  }
  EXPECT_EQ(vb.titleChanges(), 0);
  EXPECT_EQ(vb.title(), "zarntest");
  vb.advanceCounter(50);
  endFrame(&time, &delta, 3);
  // (50 * 100 + 49 * 20) / 100 = 59.8; 100 frames / their 2.95 s would be 34.
  EXPECT_EQ(vb.titleChanges(), 1);
  EXPECT_EQ(vb.title(), "Ormel OpenGL Demo   -=[ FPS:60 ]=-");

  // The second hundred must start from an empty sum: 20 counts a frame is 50 per second
  // throughout. If the first hundred's 5980 were carried over, the mean would be (5980 + 5000) /
  // 200 = 54.9 instead.
  for (int frame = 1; frame <= 100; ++frame) {
    vb.advanceCounter(20);
    endFrame(&time, &delta, 3);
  }
  EXPECT_EQ(vb.titleChanges(), 2);
  EXPECT_EQ(vb.title(), "Ormel OpenGL Demo   -=[ FPS:50 ]=-");
}

TEST_F(WindowFramework, EndFrameClearsByModeWithTheFramesColourThenResetsIt) {
  ASSERT_TRUE(openWindowed());
  struct Case {
    int mode;
    bool colour;
    bool depth;
  };
  // The mode is a set of bits: 1 clears colour, 2 clears depth. Higher bits have no effect, so 4
  // clears nothing and 7 does the same as 3.
  const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true},
                        {3, true, true},   {4, false, false}, {7, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Fills the buffers with blue and depth 0.25, values the clear under test does not use, so a
    // cleared buffer can be told from an untouched one. All cases share one window, so this is
    // done afresh for each.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);  // this frame's own clear colour
    glClearDepth(1.0);
    float time = 0.0f, delta = 0.0f;
    EXPECT_TRUE(endFrame(&time, &delta, c.mode));

    unsigned char rgb[3] = {};
    GLfloat depth = 0.0f;
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(10, 10, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // Colour is checked only when it was cleared, because OpenGL leaves the back buffer's contents
    // undefined after a swap.
    if (c.colour) {
      EXPECT_EQ(rgb[0], 255);
      EXPECT_EQ(rgb[2], 0);
    }
    EXPECT_FLOAT_EQ(depth, c.depth ? 1.0f : 0.25f);
    GLfloat clearColour[4];
    // The clear colour is back to opaque black after every mode, even those that clear no colour,
    // so a frame that wants another colour has to set it again.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    EXPECT_EQ(clearColour[0], 0.0f);
    EXPECT_EQ(clearColour[2], 0.0f);
    EXPECT_EQ(clearColour[3], 1.0f);
  }
}

}  // namespace
