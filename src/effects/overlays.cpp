#include "effects/overlays.h"

#include "engine/vec_math.h"
#include "scene/extensions.h"
#include "scene/render_helpers.h"
#include "texture/texture_handles.h"

#include "platform/api/gl_api.h"

#include <algorithm>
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

// Echo layers n at a time, one texture unit for each. Layer k lies at depth
// d_k = start + (k+1) step and is drawn after the nearer ones; blended one
// by one at alpha a, layers 0 .. n-1 of a group give
//
//     D' = sum_k a (1 - a)^(n-1-k) T_k + (1 - a)^n D = A_n C_n + (1 - A_n) D,
//     A_n = 1 - (1 - a)^n,
//
// one blend of what the units make: unit 0 lays C_1 = T_0 on by decal, and
// unit k interpolates its layer over what the units before it made,
// C_(k+1) = w_k T_k + (1 - w_k) C_k with w_k = a / A_(k+1) (its constant
// colour's alpha), which weighs every layer as the blends did. The farthest
// layer of the group is the smallest on screen, so the group is drawn on
// its rectangle, in its plane, with each unit's coordinates stretched to
// where its layer lies there (u_k - 1/2 = (u_far - 1/2) d_k / d_far). The
// nearer layers' frames around that rectangle (nothing farther lands
// there) are drawn alone afterwards, in the same plane, so they share its
// edges exactly, each layer's frame after the nearer ones'; a group whose
// rectangle covers the view has none. The groups hold as many layers as
// the GL has units, at most mostPerPass; with one unit every layer is laid
// alone, as a blend of its own.
//
// Each plane's alpha is held in 8 bits by the blend; A and w are worked out
// from the alpha as held, so the pass weighs the layers as the blends did
// (the pictures differ by 8-bit rounding). GL_DECAL puts the captured
// colour on each plane (the capture has no alpha of its own, so it reads
// opaque).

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

// The corner (x, y) in the plane: unit k takes the plane's own layer
// coordinate scaled about the centre by scales[k], for the first `units`.
void echoVertex(float x, float y, const EchoPlane& plane, const float* scales, int units) {
  const float u = 0.5f + x / (2.0f * kEchoHalfWidth);
  const float v = 0.5f + y / (2.0f * kEchoHalfHeight);
  glTexCoord2f(0.5f + (u - 0.5f) * scales[0], 0.5f + (v - 0.5f) * scales[0]);
  for (int k = 1; k < units; ++k)
    multiTexCoord(GL_TEXTURE0_ARB + static_cast<GLenum>(k), 0.5f + (u - 0.5f) * scales[k],
                  0.5f + (v - 0.5f) * scales[k]);
  glVertex3f(x, y, -plane.depth);
}

// The plane's whole rectangle, counter-clockwise from the lower left.
void echoRect(const EchoPlane& plane, const float* scales, int units) {
  const float w = plane.halfWidth, h = plane.halfHeight;
  echoVertex(-w, -h, plane, scales, units);
  echoVertex(w, -h, plane, scales, units);
  echoVertex(w, h, plane, scales, units);
  echoVertex(-w, h, plane, scales, units);
}

// The band of the rectangle [-ow, ow] x [-oh, oh] outside [-iw, iw] x
// [-ih, ih], as four quads: bottom, top, left, right.
void echoFrame(const EchoPlane& plane, float outerWidth, float outerHeight, float nearScale) {
  const float iw = plane.halfWidth, ih = plane.halfHeight;
  const float ow = outerWidth, oh = outerHeight;
  const float quads[4][4] = {{-ow, -oh, ow, -ih}, {-ow, ih, ow, oh}, {-ow, -ih, -iw, ih}, {iw, -ih, ow, ih}};
  for (const auto& q : quads) {
    echoVertex(q[0], q[1], plane, &nearScale, 1);
    echoVertex(q[2], q[1], plane, &nearScale, 1);
    echoVertex(q[2], q[3], plane, &nearScale, 1);
    echoVertex(q[0], q[3], plane, &nearScale, 1);
  }
}

constexpr float kByteLevels = 255.0f;

// The layers of one drawEchoLayers call and how they are grouped: into as
// few groups as the units allow, as even as can be, the nearer groups one
// layer larger where they cannot all be the same (twenty on eight units:
// 7, 7, 6), so that a call draws its passes in at most two batches.
struct EchoStack {
  float start, step;
  int count;
  int groups;
  EchoStack(float start_, float step_, int count_, int units)
      : start(start_), step(step_), count(count_), groups((count_ + units - 1) / units) {}
  int smaller() const { return count / groups; }
  int larger() const { return smaller() + (count % groups != 0 ? 1 : 0); }
  int largerGroups() const { return count % groups; }
  int size(int group) const { return group < largerGroups() ? smaller() + 1 : smaller(); }
  int first(int group) const { return group * smaller() + std::min(group, largerGroups()); }
  float depthOf(int layer) const { return start + step * static_cast<float>(layer + 1); }
  EchoPlane farthest(int group) const {
    return {depthOf(first(group) + size(group) - 1), kEchoHalfWidth, kEchoHalfHeight};
  }
};

// A_n = 1 - (1 - held)^n, multiplied out so that every platform gets the
// same bits.
float coverOf(int layers, float held) {
  float kept = 1.0f;
  for (int k = 0; k < layers; ++k) kept *= 1.0f - held;
  return 1.0f - kept;
}

// The layers one pass can lay: one a texture unit, and no more than most.
int layersPerPass(int most) {
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  return std::clamp(static_cast<int>(units), 1, std::clamp(most, 1, kEchoMostLayersPerPass));
}

// Units 1 .. units-1 interpolate the target over what the units before
// them made, unit k by w_k = held / A_(k+1).
void setUpLayerUnits(int units, GLuint target, float held) {
  for (int k = 1; k < units; ++k) {
    selectTextureUnit(GL_TEXTURE0_ARB + static_cast<GLenum>(k));
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, target);
    const GLfloat weight[4] = {0.0f, 0.0f, 0.0f, held / coverOf(k + 1, held)};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, weight);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);  // texel, previous, constant alpha
  }
  selectTextureUnit(GL_TEXTURE0_ARB);
}

// Units from .. to-1 off and as GL starts them, their coordinates too.
void resetLayerUnits(int from, int to) {
  const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int k = from; k < to; ++k) {
    const GLenum unit = GL_TEXTURE0_ARB + static_cast<GLenum>(k);
    multiTexCoord(unit, 0.0f, 0.0f);
    selectTextureUnit(unit);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, none);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
  }
  selectTextureUnit(GL_TEXTURE0_ARB);
}

// The groups of `size` layers, each in one pass on its farthest layer's
// rectangle, in one glBegin/glEnd.
void drawGroupPasses(const EchoStack& stack, int size, float held) {
  glColor4f(1.0f, 1.0f, 1.0f, coverOf(size, held));
  glBegin(GL_QUADS);
  for (int g = 0; g < stack.groups; ++g) {
    if (stack.size(g) != size) continue;
    const EchoPlane far = stack.farthest(g);
    float scales[kEchoMostLayersPerPass] = {};
    for (int k = 0; k < size; ++k) scales[k] = stack.depthOf(stack.first(g) + k) / far.depth;
    echoRect(far, scales, size);
  }
  glEnd();
}

}  // namespace

void drawEchoLayers(float start, float step, int count, float alpha, int mostPerPass) {
  if (count <= 0) return;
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
  const EchoStack stack(start, step, count, layersPerPass(mostPerPass));

  // The larger groups, then the smaller ones on one unit fewer.
  int unitsOn = stack.larger();
  if (unitsOn > 1) {
    setUpLayerUnits(unitsOn, target, held);
    drawGroupPasses(stack, unitsOn, held);
    if (stack.smaller() != unitsOn && stack.smaller() > 1) {
      resetLayerUnits(stack.smaller(), unitsOn);
      unitsOn = stack.smaller();
      drawGroupPasses(stack, unitsOn, held);
    }
    resetLayerUnits(1, unitsOn);
  }

  // The near layers' frames, and the layers of groups of one, alone.
  glColor4f(1.0f, 1.0f, 1.0f, held);
  bool begun = false;
  const auto begin = [&begun] {
    if (!begun) glBegin(GL_QUADS);
    begun = true;
  };
  for (int g = 0; g < stack.groups; ++g) {
    const EchoPlane far = stack.farthest(g);
    if (stack.size(g) == 1) {
      const float scale = 1.0f;
      begin();
      echoRect(far, &scale, 1);
      continue;
    }
    if (coversView(projection, far.halfWidth, far.halfHeight, far.depth)) continue;
    for (int k = 0; k + 1 < stack.size(g); ++k) {
      const float nearScale = stack.depthOf(stack.first(g) + k) / far.depth;
      begin();
      echoFrame(far, far.halfWidth / nearScale, far.halfHeight / nearScale, nearScale);
    }
  }
  if (begun) glEnd();

  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(depthWrites);
}
