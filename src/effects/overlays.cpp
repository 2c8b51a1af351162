#include "effects/overlays.h"

#include "engine/vec_math.h"
#include "scene/render_helpers.h"
#include "texture/texture_handles.h"

#include "platform/gl_api.h"

namespace {

// Drifting circles: three rows of sixteen circles two units apart, eight
// units in front of the eye, multiplied onto the backdrop. The rows move
// at 1, 2 and 3 units per second (right, left, right); every 2 seconds the
// phase jumps back and the rows by 2, 4 and 6 units, whole multiples of the
// spacing, so the scrolling looks continuous away from the rows' ends.
constexpr float kPhasePeriod = 2.0f;
constexpr int kCirclesPerRow = 16;
constexpr float kCircleSpacing = 2.0f;
constexpr float kCircleDepth = -8.0f;
constexpr int kMultiplicative = 2;

float gCirclePhase = 0.0f;

// Echo layers: the captured frame as 16 x 8 planes facing the eye.
constexpr float kEchoHalfWidth = 8.0f;
constexpr float kEchoHalfHeight = 4.0f;

}  // namespace

void drawDriftingCircles(float delta) {
  gCirclePhase += delta;
  if (gCirclePhase > kPhasePeriod) gCirclePhase -= kPhasePeriod;
  const float p = gCirclePhase;

  glColor3f(1.0f, 1.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);

  // Every circle shares the identity modelview: one batch, in the order
  // they were always drawn.
  const SpriteBatch circles = beginSprites(gTextureHandles[kCircle], kMultiplicative);
  for (int k = 0; k < kCirclesPerRow; ++k) {
    const float i = 8.0f - kCircleSpacing * static_cast<float>(k);
    const float j = -8.0f + kCircleSpacing * static_cast<float>(k);
    const Vec3 low{i + p, -4.0f, kCircleDepth};
    const Vec3 middle{j - 2.0f * p, -2.0f, kCircleDepth};
    const Vec3 high{3.0f * p + i, 0.0f, kCircleDepth};
    addSprite(circles, low, 1.0f);
    addSprite(circles, middle, 1.5f);
    addSprite(circles, high, 2.0f);
  }
  endSprites(circles);
}

// GL_DECAL puts the captured colour on each plane (the capture has no
// alpha of its own, so it reads opaque), and the vertex alpha then blends
// the plane over what is behind it.
void drawEchoLayers(float start, float step, int count, float alpha) {
  GLboolean depthWrites = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, alpha);

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, gTextureHandles[kRenderTarget]);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);

  glBegin(GL_QUADS);
  float depth = -start;
  for (int layer = 0; layer < count; ++layer) {
    depth -= step;
    emitTexturedRect(kEchoHalfWidth, kEchoHalfHeight, depth);
  }
  glEnd();

  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(depthWrites);
}
