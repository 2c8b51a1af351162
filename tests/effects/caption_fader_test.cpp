#include "effects/caption_fader.h"

#include <gtest/gtest.h>

#include "effects/font_context.h"
#include "platform/api/gl_api.h"

namespace {

class CaptionFaderTest : public FontContextTest {};

float currentGrey() {
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[0], colour[1]);
  EXPECT_EQ(colour[0], colour[2]);
  return colour[0];
}

struct Step {
  float dt;
  int state;
  float level;
};

// Steps of a quarter second keep every value exact in binary, so each row
// pins the state and level after that step.
TEST_F(CaptionFaderTest, RunsThroughItsFourStatesOnce) {
  CaptionFader fader;
  fader.start(0.5f);
  fader.hold = 0.5f;
  const Step steps[] = {
      {0.25f, 0, 0.0f},   // delay 0.25 left
      {0.25f, 0, 0.0f},   // delay exactly 0 is not yet over
      {0.25f, 1, 0.0f},   // delay below 0: rising starts on the next step
      {0.25f, 1, 0.25f},  {0.25f, 1, 0.5f}, {0.25f, 1, 0.75f},
      {0.25f, 1, 1.0f},   // exactly 1 is not past 1 ...
      {0.25f, 1, 1.25f},  // ... so it overshoots for one step
      {0.25f, 2, 1.0f},   // clamped, holding
      {0.25f, 2, 1.0f},   {0.25f, 2, 1.0f},  // hold 0.5 runs out
      {0.25f, 3, 1.0f},   // hold 0 is over: falling starts on the next step
      {0.25f, 3, 0.75f},  {0.25f, 3, 0.5f}, {0.25f, 3, 0.25f}, {0.25f, 3, 0.0f},
      {0.25f, 3, 0.0f},   {5.0f, 3, 0.0f},  // dark for good
  };
  int row = 0;
  for (const Step& s : steps) {
    fader.advance(s.dt);
    EXPECT_EQ(fader.state, s.state) << "row " << row;
    EXPECT_EQ(fader.level, s.level) << "row " << row;
    EXPECT_EQ(currentGrey(), s.level) << "row " << row;  // colour set after the step
    ++row;
  }
}

TEST_F(CaptionFaderTest, DelayShorterThanOneStepStartsRisingOnTheNext) {
  CaptionFader fader;
  fader.start(1.0f);
  EXPECT_EQ(fader.hold, 1.0f);  // until the creator sets its own
  fader.advance(1.5f);
  EXPECT_EQ(fader.state, CaptionFader::kFadingIn);
  EXPECT_EQ(fader.level, 0.0f);
  fader.advance(0.125f);
  EXPECT_EQ(fader.level, 0.125f);
}

// A step of 0 leaves every state where it is, as long as the state's own
// test does not already call for the next one.
TEST_F(CaptionFaderTest, ZeroStepChangesNothing) {
  const CaptionFader cases[] = {
      {CaptionFader::kWaiting, 0.5f, 2.0f, 0.0f},
      {CaptionFader::kFadingIn, -0.1f, 2.0f, 0.5f},
      {CaptionFader::kHolding, -0.1f, 1.5f, 1.0f},
      {CaptionFader::kFadingOut, -0.1f, -0.1f, 0.0f},
  };
  for (const CaptionFader& before : cases) {
    CaptionFader fader = before;
    fader.advance(0.0f);
    EXPECT_EQ(fader.state, before.state);
    EXPECT_EQ(fader.delay, before.delay);
    EXPECT_EQ(fader.hold, before.hold);
    EXPECT_EQ(fader.level, before.level);
    EXPECT_EQ(currentGrey(), before.level);
  }
}

}  // namespace
