// The virtual backend is the ground truth for every shell and capture test:
// its clock, key script and message boxes must behave exactly as described.
#include "platform/virtual/virtual_backend.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::Event;
using platform::EventType;

// Polls until the backend has nothing more to give. Only events due at the current clock come out,
// so a second call after a swap returns just those that became due in between.
std::vector<Event> drain(platform::VirtualBackend& vb) {
  std::vector<Event> events;
  Event e;
  while (vb.pollEvent(&e)) events.push_back(e);
  return events;
}

// The counter's frequency is 1000 times the frame rate, so each swap adds 1000 counts. At 25
// frames the two swaps add 2000, and 2000 / 25000 = 0.08 s; the explicit 500 makes it 2500 / 25000
// = 0.1 s.
TEST(VirtualBackendClock, MovesOnlyBySwapsAndExplicitAdvances) {
  platform::VirtualBackend vb;
  vb.setFrameRate(25);
  EXPECT_EQ(vb.counterFrequency(), 25000u);
  // The counter does not start at zero, while clockSeconds() measures from this start, so elapsed
  // time has to be taken as a difference.
  const std::uint64_t start = vb.counter();
  EXPECT_NE(start, 0u);
  EXPECT_EQ(vb.counter(), start);
  vb.swapBuffers();  // no window: nothing drawn, but the frame step passes
  vb.swapBuffers();
  EXPECT_EQ(vb.counter(), start + 2000u);
  EXPECT_DOUBLE_EQ(vb.clockSeconds(), 0.08);
  vb.advanceCounter(500);
  EXPECT_DOUBLE_EQ(vb.clockSeconds(), 0.1);
  EXPECT_EQ(vb.swapCount(), 2);
}

// Entries are added out of time order, and two of them share 0.2 s, so delivery must sort by time
// and keep the script's order for ties.
TEST(VirtualBackendScript, DeliversEventsInTimeOrderOnceTheirTimeHasCome) {
  platform::VirtualBackend vb;
  vb.setFrameRate(10);  // 0.1 s per swap
  vb.releaseKey(0.2, '7');
  vb.pressKey(0.0, '7');
  vb.requestClose(0.2);
  vb.pressKey(0.15, 'R');

  // No swap has passed, so the clock stands at 0 and only the press at 0.0 is due.
  std::vector<Event> first = drain(vb);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].type, EventType::KeyDown);
  EXPECT_EQ(first[0].key, '7');

  // The clock is now at 0.1 s, still short of the 'R' at 0.15, which has to wait for the next
  // swap.
  vb.swapBuffers();
  EXPECT_TRUE(drain(vb).empty());

  vb.swapBuffers();  // 0.2 s: everything up to and including 0.2, same-time entries in script order
  std::vector<Event> later = drain(vb);
  ASSERT_EQ(later.size(), 3u);
  EXPECT_EQ(later[0].type, EventType::KeyDown);
  EXPECT_EQ(later[0].key, 'R');
  EXPECT_EQ(later[1].type, EventType::KeyUp);
  EXPECT_EQ(later[1].key, '7');
  EXPECT_EQ(later[2].type, EventType::Quit);
}

TEST(VirtualBackendMessageBoxes, AreRecordedAndAnsweredFromTheQueueThenByDefault) {
  platform::VirtualBackend vb;
  // One answer is queued and the first box uses it up. The later boxes fall back on their
  // defaults, Yes for YesNo and Ok for Ok.
  vb.answerNextBox(platform::MessageAnswer::No);
  using platform::MessageAnswer;
  using platform::MessageButtons;
  using platform::MessageIcon;
  EXPECT_EQ(vb.showMessageBox("q1", "c1", MessageButtons::YesNo, MessageIcon::Exclamation),
            MessageAnswer::No);
  EXPECT_EQ(vb.showMessageBox("q2", "c2", MessageButtons::YesNo, MessageIcon::Stop),
            MessageAnswer::Yes);
  EXPECT_EQ(vb.showMessageBox("t", "c3", MessageButtons::Ok, MessageIcon::Information),
            MessageAnswer::Ok);
  // Boxes are recorded in the order shown, whichever way they were answered.
  ASSERT_EQ(vb.messageBoxes().size(), 3u);
  EXPECT_EQ(vb.messageBoxes()[0].text, "q1");
  EXPECT_EQ(vb.messageBoxes()[0].caption, "c1");
  EXPECT_EQ(vb.messageBoxes()[1].icon, MessageIcon::Stop);
  EXPECT_EQ(vb.messageBoxes()[2].buttons, MessageButtons::Ok);
}

TEST(VirtualBackendSteps, InjectedFailuresStopOpeningButClosingStillReleases) {
  platform::VirtualBackend vb;
  // Failures are set up before the steps run; each named step then reports false when it is
  // reached.
  vb.failStep(platform::WindowStep::CreateGlContext);
  vb.failStep(platform::WindowStep::DestroyWindow);
  platform::WindowDesc desc;
  ASSERT_TRUE(vb.registerWindowClass());
  ASSERT_TRUE(vb.createWindow(desc));
  EXPECT_FALSE(vb.createGlContext());
  // A failed context does not take the window with it, so the caller still has a window to
  // destroy.
  EXPECT_NE(vb.nativeWindow(), nullptr);
  // The step reports failure, yet the handle is gone afterwards and the class can still be
  // unregistered.
  EXPECT_FALSE(vb.destroyWindow());
  EXPECT_EQ(vb.nativeWindow(), nullptr);
  EXPECT_TRUE(vb.unregisterWindowClass());
  // Failed steps are recorded like successful ones: five calls leave five entries, in call order.
  EXPECT_EQ(vb.steps(), (std::vector<platform::WindowStep>{
                            platform::WindowStep::RegisterClass, platform::WindowStep::CreateWindow,
                            platform::WindowStep::CreateGlContext,
                            platform::WindowStep::DestroyWindow,
                            platform::WindowStep::UnregisterClass}));
}

// Any backend can stand behind the virtual one (the page's does in a
// scripted browser run): the window is the wrapped backend's, at the size
// the script asks for, while clock and boxes stay the script's.
TEST(VirtualBackendWrapping, OpensTheGivenBackendsWindowAndKeepsClockAndBoxes) {
  // Declared before the virtual backend, which is handed a reference to it, so it is destroyed
  // after it.
  std::unique_ptr<platform::Backend> inner = platform::makeNativeBackend(platform::BackendOptions{.hidden = true});
  platform::VirtualBackend vb(*inner);
  vb.setFrameRate(50);
  vb.setWindowSize(320, 200);
  ASSERT_TRUE(vb.registerWindowClass());
  // The description asks for 640 x 480, but the size set on the virtual backend wins: the wrapped
  // window's client area is 320 x 200.
  ASSERT_TRUE(vb.createWindow(platform::WindowDesc{"wrapped", 640, 480, false, {}}));
  EXPECT_NE(inner->nativeWindow(), nullptr);
  EXPECT_EQ(vb.nativeWindow(), inner->nativeWindow());
  int width = 0, height = 0;
  inner->getClientSize(&width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);

  // One swap at 50 frames is 1 / 50 = 0.02 s, whatever real time has passed.
  vb.swapBuffers();
  EXPECT_DOUBLE_EQ(vb.clockSeconds(), 0.02);
  EXPECT_EQ(vb.showMessageBox("asked", "box", platform::MessageButtons::YesNo, platform::MessageIcon::None),
            platform::MessageAnswer::Yes);
  EXPECT_EQ(vb.messageBoxes().size(), 1u);

  // Closing goes through to the wrapped backend, whose own handle becomes null too.
  EXPECT_TRUE(vb.destroyWindow());
  EXPECT_EQ(inner->nativeWindow(), nullptr);
  EXPECT_TRUE(vb.unregisterWindowClass());
}

}  // namespace
