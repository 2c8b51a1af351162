#include "effects/overlays.h"

#include "engine/vec_math.h"
#include "scene/extensions.h"
#include "scene/render_helpers.h"
#include "texture/texture_handles.h"

#include "platform/api/gl_api.h"

#include <cmath>
#include <initializer_list>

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

// Echo layers two at a time. Layer k lies at depth d_k = start + (k+1) step
// and is drawn after the nearer ones; blended one by one at alpha a, a
// pair (k, k+1) gives
//
//     D' = a T_{k+1} + a (1 - a) T_k + (1 - a)^2 D
//        = A (w T_{k+1} + (1 - w) T_k) + (1 - A) D,  A = 1 - (1 - a)^2, w = a / A,
//
// one blend of what the two units make: unit 0 lays T_k on by decal,
// unit 1 interpolates T_{k+1} over it by w (the constant colour's alpha).
// The farther layer k+1 is the smaller on screen, so the pair is drawn on
// its rectangle, in its plane, with unit 0's coordinates stretched to where
// layer k lies there (u_k - 1/2 = (u_{k+1} - 1/2) d_k / d_{k+1}); the frame
// of layer k around it (nothing farther lands there) is drawn alone
// afterwards, in the same plane, so the two share their edges exactly. A
// frame lying wholly outside the view is left out.
//
// Each plane's alpha is held in 8 bits by the blend; A and w are worked out
// from the alpha as held, so the pair weighs the layers as the two blends
// did. GL_DECAL puts the captured colour on each plane (the capture has no
// alpha of its own, so it reads opaque).

namespace {

struct EchoPlane {
  float depth;      // eye distance of the plane drawn in
  float halfWidth;  // of the rectangle drawn
  float halfHeight;
};

// Whether a rectangle centred on the view axis at eye distance depth covers
// the whole view under the projection (the modelview is the identity).
bool coversView(const GLfloat projection[16], float halfWidth, float halfHeight, float depth) {
  for (float sign : {-1.0f, 1.0f}) {
    const float x = sign * halfWidth, y = sign * halfHeight, z = -depth;
    const float w = projection[3] * x + projection[7] * y + projection[11] * z + projection[15];
    const float cx = projection[0] * x + projection[4] * y + projection[8] * z + projection[12];
    const float cy = projection[1] * x + projection[5] * y + projection[9] * z + projection[13];
    if (sign * cx < w || sign * cy < w) return false;
  }
  return true;
}

// The corner (x, y) in the plane: unit 1 (with both) takes the plane's own
// layer coordinate, unit 0 that coordinate scaled about the centre by
// nearScale.
void echoVertex(float x, float y, const EchoPlane& plane, float nearScale, bool both) {
  const float u = 0.5f + x / (2.0f * kEchoHalfWidth);
  const float v = 0.5f + y / (2.0f * kEchoHalfHeight);
  glTexCoord2f(0.5f + (u - 0.5f) * nearScale, 0.5f + (v - 0.5f) * nearScale);
  if (both) multiTexCoord(GL_TEXTURE1_ARB, u, v);
  glVertex3f(x, y, -plane.depth);
}

// The plane's whole rectangle, counter-clockwise from the lower left.
void echoRect(const EchoPlane& plane, float nearScale, bool both) {
  const float w = plane.halfWidth, h = plane.halfHeight;
  echoVertex(-w, -h, plane, nearScale, both);
  echoVertex(w, -h, plane, nearScale, both);
  echoVertex(w, h, plane, nearScale, both);
  echoVertex(-w, h, plane, nearScale, both);
}

// The band of the rectangle [-ow, ow] x [-oh, oh] outside [-iw, iw] x
// [-ih, ih], as four quads: bottom, top, left, right.
void echoFrame(const EchoPlane& plane, float outerWidth, float outerHeight, float nearScale) {
  const float iw = plane.halfWidth, ih = plane.halfHeight;
  const float ow = outerWidth, oh = outerHeight;
  const float quads[4][4] = {{-ow, -oh, ow, -ih}, {-ow, ih, ow, oh}, {-ow, -ih, -iw, ih}, {iw, -ih, ow, ih}};
  for (const auto& q : quads) {
    echoVertex(q[0], q[1], plane, nearScale, false);
    echoVertex(q[2], q[1], plane, nearScale, false);
    echoVertex(q[2], q[3], plane, nearScale, false);
    echoVertex(q[0], q[3], plane, nearScale, false);
  }
}

constexpr float kByteLevels = 255.0f;

}  // namespace

void drawEchoLayers(float start, float step, int count, float alpha) {
  GLboolean depthWrites = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLuint target = gTextureHandles[kRenderTarget];
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);

  const float held = std::round(alpha * kByteLevels) / kByteLevels;
  const float pairAlpha = 1.0f - (1.0f - held) * (1.0f - held);
  const auto depthOf = [&](int layer) { return start + step * static_cast<float>(layer + 1); };
  const int pairs = count / 2;

  if (pairs > 0) {
    selectTextureUnit(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, target);
    const GLfloat weight[4] = {0.0f, 0.0f, 0.0f, held / pairAlpha};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, weight);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);  // texel, previous, constant alpha
    selectTextureUnit(GL_TEXTURE0_ARB);
    glColor4f(1.0f, 1.0f, 1.0f, pairAlpha);
    glBegin(GL_QUADS);
    for (int p = 0; p < pairs; ++p) {
      const EchoPlane far{depthOf(2 * p + 1), kEchoHalfWidth, kEchoHalfHeight};
      echoRect(far, depthOf(2 * p) / far.depth, true);
    }
    glEnd();
    multiTexCoord(GL_TEXTURE1_ARB, 0.0f, 0.0f);  // GL's initial coordinate again
    selectTextureUnit(GL_TEXTURE1_ARB);
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, none);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    selectTextureUnit(GL_TEXTURE0_ARB);
  }

  // The near layers' frames, then an odd last layer, each alone.
  glColor4f(1.0f, 1.0f, 1.0f, held);
  bool begun = false;
  const auto begin = [&begun] {
    if (!begun) glBegin(GL_QUADS);
    begun = true;
  };
  for (int p = 0; p < pairs; ++p) {
    const EchoPlane far{depthOf(2 * p + 1), kEchoHalfWidth, kEchoHalfHeight};
    if (coversView(projection, far.halfWidth, far.halfHeight, far.depth)) continue;
    const float nearScale = depthOf(2 * p) / far.depth;
    begin();
    echoFrame(far, far.halfWidth / nearScale, far.halfHeight / nearScale, nearScale);
  }
  if (count % 2 != 0) {
    const EchoPlane last{depthOf(count - 1), kEchoHalfWidth, kEchoHalfHeight};
    begin();
    echoRect(last, 1.0f, false);
  }
  if (begun) glEnd();

  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(depthWrites);
}
