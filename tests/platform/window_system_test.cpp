// The demo's window must be one a viewer can see: when no window system
// answers, SDL falls back on a driver without a screen by itself, and the
// desktop backend then refuses to register its window class. Hidden
// windows (the backend behind the virtual one) and an explicit choice of
// driver through the environment still get one. A display that does not
// answer (as an X server at its client limit refuses one more) is named
// as the reason on standard error. Each case starts SDL afresh in a child
// process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/sdl_backend.h"

namespace {

enum class Driver { OwnFallback, AskedInEnvironment, Display, DeadDisplay };

struct Case {
  const char* name;
  Driver driver;
  bool hidden;
  bool registered;
  const char* errors;  // what standard error must match
};

constexpr int kRegistered = 10;
constexpr int kRefused = 11;

[[noreturn]] void registerIn(const Case& c) {
  if (c.driver != Driver::Display) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
  if (c.driver == Driver::OwnFallback) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (c.driver == Driver::AskedInEnvironment) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (c.driver == Driver::DeadDisplay) {
    setenv("DISPLAY", ":65000", 1);  // no server there
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
  platform::SdlBackend backend(platform::BackendOptions{.hidden = c.hidden});
  std::_Exit(backend.registerWindowClass() ? kRegistered : kRefused);
}

TEST(WindowSystem, DesktopWindowClassNeedsAScreenUnlessTheDriverWasChosen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Case cases[] = {
      {"desktop, SDL's own fallback", Driver::OwnFallback, false, false, ""},
      {"desktop, driver from the environment", Driver::AskedInEnvironment, false, true, ""},
      {"desktop, on the display", Driver::Display, false, true, ""},
      {"hidden, SDL's own fallback", Driver::OwnFallback, true, true, ""},
      {"desktop, a display that does not answer", Driver::DeadDisplay, false, false,
       "SDL video: the display refused or did not answer; no screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(registerIn(c), testing::ExitedWithCode(c.registered ? kRegistered : kRefused), c.errors);
  }
}

}  // namespace
