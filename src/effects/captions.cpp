#include "effects/captions.h"

#include "effects/caption_fader.h"
#include "effects/text3d.h"

#include "engine/portable_math.h"
#include "platform/api/gl_api.h"

#include <cmath>

namespace {

// Captions sit low on the screen, ten units in front of the eye, seen
// through the lettering's own perspective whatever the effect used.
constexpr float kBaselineY = -5.5f;
constexpr float kDepth = -10.0f;
// Added onto what is already on screen, at half the fader's brightness.
constexpr float kBrightness = 0.5f;

constexpr float kStartDelay = 1.0f;
constexpr float kHold = 2.0f;
constexpr float kEndOfIntroHold = 8.0f;  // kept on record; that caption pulses instead

Text3D gCaptionText;

enum CaptionIndex {
  kTravellingCubes,
  kLooseLines,
  kPastMemories,
  kMotions,
  kShadeCluster,
  kEndOfIntro,
  kCaptionCount
};

struct Caption {
  const char* text;
  float x;
};

constexpr Caption kCaptions[kCaptionCount] = {
    {"travelling cubes", -9.0f}, {"loose lines", -8.5f}, {"past memories", -9.0f},
    {"motions", 3.0f},           {"shadecluster", 1.0f}, {"end of intro", 1.0f},
};

CaptionFader gFaders[kCaptionCount];

// A minimised window has no height; the captions then keep the shape of
// the last frame that had one.
float gAspect = 640.0f / 480.0f;

void beginCaption(CaptionIndex index) {
  setLetteringProjection(&gAspect);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glLoadIdentity();
  glTranslatef(kCaptions[index].x, kBaselineY, kDepth);
}

void finishCaption(CaptionIndex index) {
  const float level = gFaders[index].level * kBrightness;
  glColor3f(level, level, level);
  if (level > 0.0f) gCaptionText.drawString(kCaptions[index].text);  // dark adds nothing
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void drawFadedCaption(CaptionIndex index, float delta) {
  beginCaption(index);
  gFaders[index].advance(delta);
  finishCaption(index);
}

}  // namespace

void initCaptions() {
  gCaptionText.init();
  for (CaptionFader& fader : gFaders) {
    fader.start(kStartDelay);
    fader.hold = kHold;
  }
  gFaders[kEndOfIntro].hold = kEndOfIntroHold;
}

void drawCaptionTravellingCubes(float delta) { drawFadedCaption(kTravellingCubes, delta); }
void drawCaptionLooseLines(float delta) { drawFadedCaption(kLooseLines, delta); }
void drawCaptionPastMemories(float delta) { drawFadedCaption(kPastMemories, delta); }
void drawCaptionMotions(float delta) { drawFadedCaption(kMotions, delta); }
void drawCaptionShadeCluster(float delta) { drawFadedCaption(kShadeCluster, delta); }

// The closing caption never fades out: it breathes between 0.01 and 0.99.
void drawCaptionEndOfIntro(float time) {
  beginCaption(kEndOfIntro);
  gFaders[kEndOfIntro].level = 0.5f + 0.49f * pmath::sin(2.0f * time);
  finishCaption(kEndOfIntro);
}
