// The Win32 backend's message boxes as the viewer gets them: owned by the
// show's window while it exists (so they stay in front of it), their texts
// in Windows-1252, and the button pressed handed back. Real boxes: another
// thread reads what the box on the test's thread shows, then presses one
// of its buttons.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/win32/win32_backend.h"

namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

// The control of a message box that holds its text.
constexpr int kBoxTextControl = 0xFFFF;

struct SeenBox {
  bool found = false;
  std::string caption;
  std::string text;
  HWND owner = nullptr;
};

// Waits for the dialog window on thread, reads it and presses button.
SeenBox pressOnBox(DWORD thread, int button) {
  SeenBox seen;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  HWND box = nullptr;
  while (!box && std::chrono::steady_clock::now() < giveUp) {
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM found) {
          char name[16] = {};
          GetClassNameA(window, name, sizeof name);
          if (std::string(name) != "#32770" || !IsWindowVisible(window)) return TRUE;
          *reinterpret_cast<HWND*>(found) = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&box));
    if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!box) return seen;
  char text[256] = {};
  GetWindowTextA(box, text, sizeof text);
  seen.caption = text;
  GetDlgItemTextA(box, kBoxTextControl, text, sizeof text);
  seen.text = text;
  seen.owner = GetWindow(box, GW_OWNER);
  seen.found = true;
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  return seen;
}

// Shows the box on this thread while another thread answers it.
MessageAnswer showAndPress(platform::Win32Backend& backend, const char* text, const char* caption,
                           MessageButtons buttons, int button, SeenBox* seen) {
  const DWORD thread = GetCurrentThreadId();
  std::thread presser([&] { *seen = pressOnBox(thread, button); });
  const MessageAnswer answer = backend.showMessageBox(text, caption, buttons, MessageIcon::Exclamation);
  presser.join();
  return answer;
}

TEST(Win32Boxes, ABoxOfTheWindowIsOwnedByItAndShowsItsTextInTheCodePage) {
  platform::Win32Backend backend{platform::BackendOptions{.hidden = true}};
  ASSERT_TRUE(backend.registerWindowClass());
  ASSERT_TRUE(backend.createWindow(platform::WindowDesc{}));
  struct Case {
    const char* text;
    const char* caption;
    MessageButtons buttons;
    int button;
    std::string shown;
    MessageAnswer answer;
  };
  const Case cases[] = {
      {"\xC3\x96ka maxframes i precalc din fjant", "Mes!", MessageButtons::Ok, IDOK,
       "\xD6ka maxframes i precalc din fjant", MessageAnswer::Ok},
      {"Use Windowed Mode Instead?", "Lumo GL", MessageButtons::YesNo, IDYES, "Use Windowed Mode Instead?",
       MessageAnswer::Yes},
      {"Use Windowed Mode Instead?", "Lumo GL", MessageButtons::YesNo, IDNO, "Use Windowed Mode Instead?",
       MessageAnswer::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown + " / " + std::to_string(c.button));
    SeenBox seen;
    const MessageAnswer answer = showAndPress(backend, c.text, c.caption, c.buttons, c.button, &seen);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.text, c.shown);
    EXPECT_EQ(seen.owner, static_cast<HWND>(backend.nativeWindow()));
    EXPECT_EQ(answer, c.answer);
  }
  backend.destroyWindow();
  backend.unregisterWindowClass();
}

TEST(Win32Boxes, ABoxBeforeTheWindowHasNoOwner) {
  platform::Win32Backend backend{platform::BackendOptions{.hidden = true}};
  SeenBox seen;
  showAndPress(backend, "Failed To Register The Window Class.", "ERROR", MessageButtons::Ok, IDOK, &seen);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, "Failed To Register The Window Class.");
  EXPECT_EQ(seen.owner, nullptr);
}

}  // namespace
