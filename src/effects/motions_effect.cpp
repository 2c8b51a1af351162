#include "effects/motions_effect.h"

#include "platform/api/gl_api.h"

#include <cmath>

#include "engine/portable_math.h"
#include "scene/render_helpers.h"

MotionsEffect gMotionsEffect;

namespace {

constexpr float kBackgroundTurn = 10.0f;  // degrees per second
constexpr float kBackgroundGrey = 0.4f;

constexpr GLfloat kLightColour[4] = {0.5f, 0.55f, 0.6f, 0.0f};
constexpr GLfloat kLightPosition[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr GLfloat kPlateMaterial[4] = {1.0f, 1.0f, 1.0f, 0.0f};

// Sixteen plates 0.33 apart; the phase runs 0 -> 1 three times a second.
constexpr int kPlateCount = 16;
constexpr float kPlateRise = 3.0f;
constexpr float kPlateSpacing = 0.33f;
constexpr float kPlateHalfWidth = 0.35f;  // times growth
constexpr float kPlateHalfHeight = 0.075f;

// The blob stands 3 units further away; growth 0 puts it 8 units to the
// right, out of view, and it slides in as (1 - f)^2.
constexpr float kBlobDepth = -3.0f;
constexpr float kSlideIn = 8.0f;
constexpr double kAngleStep = 0.196349540625;     // close to pi / 16
constexpr float kRingWaveStep = 0.39269908125f;   // close to pi / 8
constexpr float kPoleWaveStep = 0.7853981625f;    // close to pi / 4
constexpr float kCageGrey = 0.4f;
constexpr float kCageLineWidth = 3.0f;

// A box of half-extents (a, b, c) as six quads, each with its normal and
// its corners counter-clockwise seen from outside.
void drawBox(float a, float b, float c) {
  glBegin(GL_QUADS);
  glNormal3f(0.0f, 0.0f, 1.0f);
  glVertex3f(-a, -b, c);
  glVertex3f(a, -b, c);
  glVertex3f(a, b, c);
  glVertex3f(-a, b, c);
  glNormal3f(0.0f, 0.0f, -1.0f);
  glVertex3f(-a, -b, -c);
  glVertex3f(-a, b, -c);
  glVertex3f(a, b, -c);
  glVertex3f(a, -b, -c);
  glNormal3f(0.0f, -1.0f, 0.0f);
  glVertex3f(-a, -b, c);
  glVertex3f(-a, -b, -c);
  glVertex3f(a, -b, -c);
  glVertex3f(a, -b, c);
  glNormal3f(0.0f, 1.0f, 0.0f);
  glVertex3f(-a, b, c);
  glVertex3f(a, b, c);
  glVertex3f(a, b, -c);
  glVertex3f(-a, b, -c);
  glNormal3f(-1.0f, 0.0f, 0.0f);
  glVertex3f(-a, -b, c);
  glVertex3f(-a, b, c);
  glVertex3f(-a, b, -c);
  glVertex3f(-a, -b, -c);
  glNormal3f(1.0f, 0.0f, 0.0f);
  glVertex3f(a, -b, c);
  glVertex3f(a, -b, -c);
  glVertex3f(a, b, -c);
  glVertex3f(a, b, c);
  glEnd();
}

}  // namespace

void MotionsEffect::init(const TextureHandles& textures) {
  spriteTexture_ = textures[kMoxPhong];
  backgroundTexture_ = textures[kMoxMarble];
}

MotionsEffect::~MotionsEffect() = default;

// The product is formed in double and rounded once, so each angle is the
// float nearest to index * kAngleStep.
float MotionsEffect::blobAngle(int index) { return static_cast<float>(index * kAngleStep); }

void MotionsEffect::render(float time, float delta) {
  // Also catches a value that is not a number.
  if (!(growth >= 0.0f)) growth = 0.0f;
  if (growth > 1.0f) growth = 1.0f;

  glPushMatrix();
  glPushMatrix();
  drawBackground(time);
  glPopMatrix();
  drawPlates(time, delta);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glTranslatef(0.0f, 0.0f, kBlobDepth);
  drawBlob(time);
  glPopMatrix();
}

// A square far larger than the unit screen of gluOrtho2D(0, 1, 0, 1),
// turning about the lower-left corner, so it always fills the window.
void MotionsEffect::drawBackground(float time) {
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluOrtho2D(0.0, 1.0, 0.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(kBackgroundTurn * time, 0.0f, 0.0f, 1.0f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, backgroundTexture_);
  glColor3f(kBackgroundGrey, kBackgroundGrey, kBackgroundGrey);
  glDisable(GL_BLEND);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(-2.0f, -2.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(2.0f, -2.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(2.0f, 2.0f);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(-2.0f, 2.0f);
  glEnd();
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// Plate k sits at height 0.33 (k + g) - 2 with an attitude that depends on
// k + g, so while g runs 0 -> 1 each plate moves into the place and attitude
// of the one above; when g wraps the top plate goes and a new one starts at
// the bottom, and the column rises without a jump.
void MotionsEffect::drawPlates(float t, float delta) {
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightColour);
  glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, kPlateMaterial);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor3f(1.0f, 1.0f, 1.0f);

  platePhase_ += kPlateRise * delta;
  if (platePhase_ > 1.0f) platePhase_ -= 1.0f;

  const float halfWidth = kPlateHalfWidth * growth;
  for (int k = kPlateCount - 1; k >= 0; --k) {
    const float m = static_cast<float>(k) + platePhase_;
    glPushMatrix();
    glTranslatef(0.2f * pmath::sin(0.6f * m + 2.3f * t) - 1.2f, kPlateSpacing * m - 2.0f, 0.0f);
    glRotatef(15.0f * pmath::sin(t - 0.07f * m), 1.0f, 0.0f, 0.0f);
    glRotatef(100.0f * pmath::sin(0.12f * m + 1.2f * t) * pmath::sin(0.16f * m + 1.8f * t), 0.0f, 1.0f,
              0.0f);
    glRotatef(15.0f * pmath::cos(3.3f * (t + 0.06f * m)), 0.0f, 0.0f, 1.0f);
    drawBox(halfWidth, kPlateHalfHeight, halfWidth);
    glPopMatrix();
  }
}

// Point (r, c) of a sphere of radius 2 whose radius breathes with several
// waves running round it (amplitude Amp = 0.75 (sin 2.2t + 1)):
//     rho = 2 + Amp (0.6 sin(pi/8 r + 3t) + 0.2 sin(pi/4 c^2 + 2t)
//                    + 0.2 sin(c k0 + 3.5t) + 0.2 cos(1.5t - r k0))
// at longitude phi = r k0 and colatitude theta = c k0. Its sprite glows
// with a wave of its own: w = 0.25 max(0, sin(0.4c + r k0 + 3t))^2.
void MotionsEffect::buildBlob(float t) {
  const float amp = 0.75f * (pmath::sin(2.2f * t) + 1.0f);
  int i = 0;
  for (int r = 0; r < kRings; ++r) {
    const float phi = blobAngle(r);
    const float rw = 0.6f * pmath::sin(kRingWaveStep * static_cast<float>(r) + 3.0f * t);
    const float rr = 0.2f * pmath::cos(1.5f * t - phi);
    const float cosPhi = pmath::cos(phi);
    const float sinPhi = pmath::sin(phi);
    for (int c = 0; c < kRingPoints; ++c, ++i) {
      const float fc = static_cast<float>(c);
      const float theta = blobAngle(c);
      const float rho = 2.0f + amp * (rw + 0.2f * pmath::sin(kPoleWaveStep * fc * fc + 2.0f * t) +
                                      0.2f * pmath::sin(theta + 3.5f * t) + rr);
      const float sinTheta = pmath::sin(theta);
      blobX_[i] = rho * sinTheta * cosPhi;
      blobY_[i] = rho * pmath::cos(theta);
      blobZ_[i] = rho * sinTheta * sinPhi;
      float e = pmath::sin(0.4f * fc + phi + 3.0f * t);
      if (e < 0.0f) e = 0.0f;
      blobW_[i] = 0.25f * e * e;
    }
  }
}

void MotionsEffect::drawBlob(float t) {
  const float slide = 1.0f - growth;
  glPushMatrix();
  glTranslatef(1.5f * pmath::sin(0.7f * t) + kSlideIn * slide * slide + 0.75f, 1.5f * pmath::cos(1.3f * t),
               pmath::sin(2.1f * t));
  buildBlob(t);
  const float tumble = 160.0f * pmath::sin(0.4f * t);
  glRotatef(tumble, 1.0f, 0.0f, 0.0f);
  glRotatef(tumble * pmath::cos(0.4f * t), 0.0f, 1.0f, 0.0f);
  glRotatef(tumble, 0.0f, 0.0f, 1.0f);

  // Each sprite: move to its point, then drop the rotation and scale from
  // the modelview so the square faces the viewer at its own size.
  glColor3f(1.0f, 1.0f, 1.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, spriteTexture_);
  for (int i = 0; i < kBlobPoints; ++i) {
    glPushMatrix();
    glTranslatef(blobX_[i], blobY_[i], blobZ_[i]);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    m[0] = 1.0f, m[1] = 0.0f, m[2] = 0.0f, m[3] = 0.0f;
    m[4] = 0.0f, m[5] = 1.0f, m[6] = 0.0f, m[7] = 0.0f;
    m[8] = 0.0f, m[9] = 0.0f, m[10] = 1.0f, m[11] = 0.0f;
    glLoadMatrixf(m);
    const float w = blobW_[i];
    glBegin(GL_QUADS);
    emitTexturedRect(w, w, 0.0f);
    glEnd();
    glPopMatrix();
  }

  // The cage: one closed ring per colatitude through its 32 points.
  glDisable(GL_TEXTURE_2D);
  glColor3f(kCageGrey, kCageGrey, kCageGrey);
  glLineWidth(kCageLineWidth);
  for (int c = 0; c < kRingPoints; ++c) {
    glBegin(GL_LINE_LOOP);
    for (int r = 0; r < kRings; ++r) {
      const int i = kRingPoints * r + c;
      glVertex3f(blobX_[i], blobY_[i], blobZ_[i]);
    }
    glEnd();
  }
  glPopMatrix();
}
