#include "effects/caption_fader.h"

#include "platform/api/gl_api.h"

namespace {
constexpr float kDefaultHold = 1.0f;
}  // namespace

void CaptionFader::start(float startDelay) {
  state = kWaiting;
  delay = startDelay;
  hold = kDefaultHold;
  level = 0.0f;
}

// Each state tests before it steps, so every change of state costs one
// call: the rise starts on the call after the delay ran out, and the level
// is clamped to 1 only on the call after it went past 1.
void CaptionFader::advance(float dt) {
  switch (state) {
    case kWaiting:
      delay -= dt;
      if (delay < 0.0f) state = kFadingIn;
      break;
    case kFadingIn:
      if (level > 1.0f) {
        level = 1.0f;
        state = kHolding;
      } else {
        level += dt;
      }
      break;
    case kHolding:
      if (hold > 0.0f) {
        hold -= dt;
      } else {
        state = kFadingOut;
      }
      break;
    case kFadingOut:
      if (level > 0.0f) {
        level -= dt;
      } else {
        level = 0.0f;
      }
      break;
    default:
      break;
  }
  glColor3f(level, level, level);
}
