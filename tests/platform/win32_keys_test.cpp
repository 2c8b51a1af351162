// The Win32 window procedure hands the show every key it is sent, the
// system keys among them (Alt+key, Alt itself, F10), and Alt+F4 still
// closes the window. Real messages through a real hidden window's queue.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/win32_backend.h"

namespace {

using platform::EventType;

// The context code of a key message: Alt is held.
constexpr LPARAM kAltHeld = LPARAM{1} << 29;

// One message to post: the arguments PostMessageA takes after the window.
struct Posted {
  UINT message;
  WPARAM key;
  LPARAM flags;
};

class Win32Keys : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(backend_.registerWindowClass());
    ASSERT_TRUE(backend_.createWindow(platform::WindowDesc{}));
    // Takes out whatever events opening the window may have caused, so that each test counts only
    // those of its own messages.
    drain();
  }
  void TearDown() override {
    backend_.destroyWindow();
    backend_.unregisterWindowClass();
  }

  // Posts the whole batch before polling, so the events come back in the order of the messages.
  // Posted messages land in the queue of the thread that created the window, so the polling has to
  // happen on that same thread.
  std::vector<platform::Event> deliver(const std::vector<Posted>& messages) {
    HWND window = static_cast<HWND>(backend_.nativeWindow());
    for (const Posted& m : messages) PostMessageA(window, m.message, m.key, m.flags);
    return drain();
  }

  std::vector<platform::Event> drain() {
    std::vector<platform::Event> events;
    platform::Event e;
    while (backend_.pollEvent(&e)) events.push_back(e);
    return events;
  }

  // googletest builds a new fixture for each test, so every test has its own backend and window.
  platform::Win32Backend backend_{platform::BackendOptions{.hidden = true}};
};

TEST_F(Win32Keys, SystemKeysReachTheShowAsAnyOtherKey) {
  struct Case {
    Posted posted;
    EventType type;
    int key;
  };
  // The function keys count up from kKeyF1, so F10 is kKeyF1 + 9. F10 arrives as a system key even
  // without Alt, hence its flags of 0, and Alt's own release no longer carries the held flag.
  const Case cases[] = {
      {{WM_KEYDOWN, '5', 0}, EventType::KeyDown, '5'},
      {{WM_KEYUP, '5', 0}, EventType::KeyUp, '5'},
      {{WM_SYSKEYDOWN, VK_MENU, kAltHeld}, EventType::KeyDown, platform::kKeyAlt},
      {{WM_SYSKEYDOWN, '1', kAltHeld}, EventType::KeyDown, '1'},
      {{WM_SYSKEYUP, '1', kAltHeld}, EventType::KeyUp, '1'},
      {{WM_SYSKEYUP, VK_MENU, 0}, EventType::KeyUp, platform::kKeyAlt},
      {{WM_SYSKEYDOWN, VK_F10, 0}, EventType::KeyDown, platform::kKeyF1 + 9},
      {{WM_SYSKEYUP, VK_F10, 0}, EventType::KeyUp, platform::kKeyF1 + 9},
  };
  std::vector<Posted> messages;
  for (const Case& c : cases) messages.push_back(c.posted);
  const std::vector<platform::Event> events = deliver(messages);
  // One event per message, with none dropped or doubled; the loop below also relies on this to
  // index cases.
  ASSERT_EQ(events.size(), std::size(cases));
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].type, cases[i].type);
    EXPECT_EQ(events[i].key, cases[i].key);
  }
}

// The single posted message yields two events, and their order matters: the key press first (F4 is
// kKeyF1 + 3), then the request to close.
TEST_F(Win32Keys, AltF4IsHeardAndStillClosesTheWindow) {
  const std::vector<platform::Event> events = deliver({{WM_SYSKEYDOWN, VK_F4, kAltHeld}});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, EventType::KeyDown);
  EXPECT_EQ(events[0].key, platform::kKeyF1 + 3);
  EXPECT_EQ(events[1].type, EventType::Quit);
}

}  // namespace
