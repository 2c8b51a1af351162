// Keys reach the system as the virtual-key codes its key table is indexed
// by. The events travel through SDL's real queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl/sdl_backend.h"

namespace {

struct KeyCase {
  SDL_Keycode sdl;
  // Zero stands for a key without a code, as the Caps Lock row expects; letters and digits use
  // their upper-case ASCII value, so SDLK_a gives 65.
  int virtualKey;
};

TEST(SdlKeys, TranslateToVirtualKeyCodes) {
  const KeyCase cases[] = {
      {SDLK_a, 'A'},          {SDLK_r, 'R'},        {SDLK_z, 'Z'},
      {SDLK_0, '0'},          {SDLK_1, '1'},        {SDLK_7, '7'},
      {SDLK_9, '9'},          {SDLK_ESCAPE, 27},    {SDLK_RETURN, 13},
      {SDLK_SPACE, 32},       {SDLK_LEFT, 37},      {SDLK_DOWN, 40},
      {SDLK_F1, 112},         {SDLK_F12, 123},      {SDLK_KP_0, 96},
      {SDLK_KP_9, 105},       {SDLK_RSHIFT, 16},    {SDLK_CAPSLOCK, 0},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(platform::SdlBackend::virtualKeyOf(c.sdl), c.virtualKey) << SDL_GetKeyName(c.sdl);
}

TEST(SdlKeys, QueueDeliversDownUpAndQuitAndSkipsUnmappedKeys) {
  platform::SdlBackend sdl;
  ASSERT_TRUE(sdl.registerWindowClass()) << SDL_GetError();
  platform::Event drained;
  // Events already queued when the backend starts would otherwise be taken for the ones pushed
  // below.
  while (sdl.pollEvent(&drained)) {
  }
  auto push = [](Uint32 type, SDL_Keycode key) {
    // Zeroed, so only the type and keycode carry information; SDL copies the event into its queue,
    // so a local is enough.
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  };
  // Maps to 0, so the first poll must pass over it and return the press of 5.
  push(SDL_KEYDOWN, SDLK_CAPSLOCK);
  push(SDL_KEYDOWN, SDLK_5);
  push(SDL_KEYUP, SDLK_5);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);

  platform::Event e;
  ASSERT_TRUE(sdl.pollEvent(&e));
  EXPECT_EQ(e.type, platform::EventType::KeyDown);
  EXPECT_EQ(e.key, '5');
  ASSERT_TRUE(sdl.pollEvent(&e));
  EXPECT_EQ(e.type, platform::EventType::KeyUp);
  EXPECT_EQ(e.key, '5');
  ASSERT_TRUE(sdl.pollEvent(&e));
  EXPECT_EQ(e.type, platform::EventType::Quit);
  // Four events went in and three came out: the skipped key leaves nothing behind.
  EXPECT_FALSE(sdl.pollEvent(&e));
}

}  // namespace
