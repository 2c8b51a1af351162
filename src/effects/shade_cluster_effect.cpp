#include "effects/shade_cluster_effect.h"

#include <algorithm>
#include <cstdlib>

#include "engine/random_stream.h"
#include "scene/render_helpers.h"

ShadeClusterEffect gShadeClusterEffect;

namespace {

// Fifteen groups greeted one after another, each fading in two seconds
// after the one before.
constexpr const char* kGreetings[ShadeClusterEffect::kGreetingCount] = {
    "velvet quarry", "gloomhatch",  "tin orchard",   "mossmodem",  "cobalt yawn",
    "pixelwharf",    "soft brakes", "hexmarrow",     "saffron relay", "lumen kettle",
    "drowsy vector", "quartzmilk",  "nullgarden",    "paper comet", "odd ferret",
};
constexpr float kGreetingSpacing = 2.0f;  // seconds between fade-ins
constexpr float kGreetingHold = 0.5f;     // seconds at full brightness

// Walkers start at the centre; the colour steps of all walkers together add
// up to at most 2.0 per channel per round of steps, so a cloud of few
// walkers is not brighter than one of many.
constexpr int kCentre = ShadeClusterEffect::kGridSize / 2;
constexpr int kMinWalkers = 4;
constexpr float kTotalStep = 2.0f;
constexpr int kStepsPerFrame = 2;

// Cells are 0.8 units apart, the grid centred on the origin; each lit cell
// is a camera-facing square of side 0.75. Green at or below the threshold
// is invisible, so such cells are skipped whatever their red and blue.
constexpr float kGridOrigin = -32.0f;
constexpr float kCellSpacing = 0.8f;
constexpr float kSpriteSize = 0.75f;
constexpr float kGreenThreshold = 0.01f;
constexpr float kDensityPerCell = 0.0001953125f;  // 1 / 5120

// The backdrop: a 48 x 48 square ten units in front of the eye, turning
// -5 degrees per second, half bright.
constexpr float kBackdropDepth = -10.0f;
constexpr float kBackdropTurn = -5.0f;
constexpr float kBackdropGrey = 0.5f;

// Greetings sit left of centre below the middle, five units away, under
// the lettering's own perspective.
constexpr float kGreetingX = -4.0f;
constexpr float kGreetingY = -2.5f;
constexpr float kGreetingZ = -5.0f;

}  // namespace

const char* ShadeClusterEffect::greeting(int index) { return kGreetings[index]; }

void ShadeClusterEffect::init(const TextureHandles& textures) {
  // Cell centres step by 0.8 from -32, summed in single precision as the
  // scan would, once for all three axes.
  float position = kGridOrigin;
  for (float& p : cellPosition_) {
    p = position;
    position += kCellSpacing;
  }
  backdropTexture_ = textures[kCTexture];
  spriteTexture_ = textures[kPhong];
  reset();
  greetingText_.init();
  for (int k = 0; k < kGreetingCount; ++k) {
    greetingFaders_[k].start(kGreetingSpacing * static_cast<float>(k));
    greetingFaders_[k].hold = kGreetingHold;
  }
}

// The stream is re-seeded from itself, so each reset starts a new walk that
// still follows from the seeds of start-up. Every slot gets a colour, also
// the ones that will not move, which keeps the stream's use fixed.
void ShadeClusterEffect::reset() {
  grid_.clear();
  randomSeed(static_cast<float>(randomNext()));
  walkerCount_ = std::clamp(randomNext() % kWalkerSlots, kMinWalkers, kWalkerSlots);
  const float step = kTotalStep / static_cast<float>(walkerCount_);
  for (ShadeClusterWalker& w : walkers_) {
    w.x = w.y = w.z = kCentre;
    w.r = randomUnit() * step;
    w.g = randomUnit() * step;
    w.b = randomUnit() * step;
  }
}

// One diagonal step: +1 or -1 on each axis. |c + move| mod 80 reflects a
// walker off the low face (0 -> 1) and wraps it at the high one (79 -> 0).
void ShadeClusterEffect::stepWalker(ShadeClusterWalker& w) {
  int* axes[3] = {&w.x, &w.y, &w.z};
  for (int* c : axes) {
    const int move = randomUnit() > 0.5f ? 1 : -1;
    *c = std::abs(*c + move) % kGridSize;
  }
  ShadeClusterCell& target = cell(w.x, w.y, w.z);
  target.r += w.r;
  target.g += w.g;
  target.b += w.b;
}

void ShadeClusterEffect::render(float time, float delta) {
  drawBackdrop(time);
  for (int i = 0; i < walkerCount_; ++i) {
    for (int s = 0; s < kStepsPerFrame; ++s) stepWalker(walkers_[i]);
  }
  drawCloud();
  drawGreetings(delta);
}

void ShadeClusterEffect::drawBackdrop(float time) {
  glPushMatrix();
  glLoadIdentity();
  ::drawBackdrop(kBackdropGrey, kBackdropTurn * time, backdropTexture_, kBackdropDepth);
  glPopMatrix();
}

// Every lit cell is a square facing the eye, all in one batch.
void ShadeClusterEffect::drawCloud() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_DEPTH_TEST);

  float corners[4][3];
  facingCorners(corners);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, spriteTexture_);
  glBegin(GL_QUADS);
  // The coloured cells in scan order (x fastest, then z, then y); the
  // rest of the grid is black and would be skipped anyway.
  int lit = 0;
  grid_.forEachCell([&](int index, const ShadeClusterCell& c) {
    if (!(c.g > kGreenThreshold)) return;
    const int x = index % kGridSize;
    const int z = index / kGridSize % kGridSize;
    const int y = index / (kGridSize * kGridSize);
    glColor3f(c.r, c.g, c.b);
    emitFacingSquare(corners, cellPosition_[x], cellPosition_[y], cellPosition_[z], kSpriteSize / 2.0f);
    ++lit;
  });
  litCount_ = lit;
  density = static_cast<float>(lit) * kDensityPerCell;
  glEnd();

  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
}

// All names share one place; each fader shows its name for a moment, the
// next one rising while the previous one fades.
void ShadeClusterEffect::drawGreetings(float delta) {
  setLetteringProjection(&greetingAspect_);

  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  // A dark name adds nothing to the frame, and most are dark at any time.
  for (int k = 0; k < kGreetingCount; ++k) {
    glLoadIdentity();
    glTranslatef(kGreetingX, kGreetingY, kGreetingZ);
    greetingFaders_[k].advance(delta);
    if (greetingFaders_[k].level > 0.0f) greetingText_.drawString(kGreetings[k]);
  }
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}
