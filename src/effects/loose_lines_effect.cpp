#include "effects/loose_lines_effect.h"

#include <cmath>

#include "engine/portable_math.h"
#include "engine/random_stream.h"
#include "scene/render_helpers.h"

LooseLinesEffect gLooseLinesEffect;

namespace {

constexpr float kSeed = 2.0f;
constexpr float kTurnPerSecond = 120.0f;  // degrees about the view axis
constexpr float kLineWidth = 2.0f;
constexpr float kThreadColour[3] = {0.15f, 0.25f, 0.5f};

// Along a thread the distance a grows by 0.05 per point and the wobble's
// phase s falls back by 0.1 per point.
constexpr float kReachStep = 0.05f;
constexpr float kPhaseStep = 0.1f;
constexpr float kWobble = 0.5f;

constexpr int kSparkEvery = 2;
constexpr float kSparkSize = 0.05f;
constexpr int kAdditive = 1;

}  // namespace

void LooseLinesEffect::init(const TextureHandles& textures) { sparkTexture_ = textures[kFlare]; }

// Point d of a thread in direction D at time t, with a = 0.05 d:
//     w = 0.5 (sin s, cos s, cos s sin s),  s = t - 0.1 d
//     q = a D + w
//     P[d] = q turned by rotationXYZ(0, t - a, t + a)
// so every thread starts at w(t) and bends further the farther it reaches.
void LooseLinesEffect::buildThread(float t) {
  float a = 0.0f;
  for (int d = 0; d < kThreadPoints; ++d, a += kReachStep) {
    const float beta = t - a;
    const float gamma = t + a;
    const float s = t - kPhaseStep * static_cast<float>(d);
    const float sinS = pmath::sin(s);
    const float cosS = pmath::cos(s);
    const Vec3 w = {kWobble * sinS, kWobble * cosS, kWobble * cosS * sinS};
    Vec3 q;
    scale(q, direction_, a);
    add(q, q, w);
    Matrix4 m;
    identity(m);
    rotationXYZ(m, 0.0f, beta, gamma);
    transformPoint(points_[d], q, m);
  }
}

void LooseLinesEffect::render(float time, float delta) {
  (void)delta;  // rebuilt from absolute time
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor3f(kThreadColour[0], kThreadColour[1], kThreadColour[2]);
  glRotatef(kTurnPerSecond * time, 0.0f, 0.0f, 1.0f);
  glLineWidth(kLineWidth);
  randomSeed(kSeed);

  glBegin(GL_LINES);
  for (int n = 0; n < kThreadCount; ++n) {
    const float r1 = randomUnit();
    const float r2 = randomUnit();
    const float r3 = randomUnit();
    direction_ = {2.0f * r3 - 1.0f, 2.0f * r2 - 1.0f, 2.0f * r1 - 1.0f};
    buildThread(time);
    // Outer end first, so each thread is drawn as it unwinds inwards.
    for (int d = kThreadPoints - 2; d >= 0; --d) {
      glVertex3f(points_[d + 1].x, points_[d + 1].y, points_[d + 1].z);
      glVertex3f(points_[d].x, points_[d].y, points_[d].z);
    }
    tips_[n] = points_[kThreadPoints - 1];
  }
  glEnd();

  glDisable(GL_BLEND);
  glColor3f(1.0f, 1.0f, 1.0f);
  const SpriteBatch sparks = beginSprites(sparkTexture_, kAdditive);
  for (int n = 0; n < kThreadCount; n += kSparkEvery) addSprite(sparks, tips_[n], kSparkSize);
  endSprites(sparks);
}
