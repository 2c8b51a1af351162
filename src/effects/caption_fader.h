// caption_fader.h: the brightness envelope of captions, credits and greetings.
//
// Waits `delay` seconds, rises at 1 per second until it has passed 1 (it is
// clamped on the step after, so one frame may overshoot), stays at 1 for
// `hold` seconds, then falls at 1 per second to 0 and stays dark for good:
//
//     CaptionFader fader;
//     fader.start(1.0f);
//     fader.hold = 2.0f;
//     fader.advance(delta);   // every frame; sets the GL colour to the level
#pragma once

struct CaptionFader {
  enum State { kWaiting = 0, kFadingIn = 1, kHolding = 2, kFadingOut = 3 };

  int state = kWaiting;
  float delay = 0.0f;  // seconds left before the fade-in
  float hold = 0.0f;   // seconds left at full brightness
  float level = 0.0f;  // current brightness, 0..1 give or take one step

  // Waiting with the given delay, hold 1 second, dark.
  void start(float startDelay);
  // One step of dt seconds, then glColor3f(level, level, level).
  void advance(float dt);
};
