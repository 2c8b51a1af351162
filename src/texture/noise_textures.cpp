/*
 * Fills images from gradient noise in two ways: a stack of cloud layers folded together, or a sine
 * stripe pattern bent by turbulence. Both generators read their parameters, seed the random
 * stream, rebuild the noise tables and only then start the rows. The order matters because the
 * tables are global and the rows read them from several threads. forEachRow returns after the last
 * row, so the next cloud layer can rebuild them without disturbing a running one.
 */
#include "texture/noise_textures.h"

#include <cmath>

#include "engine/node_arena.h"
#include "engine/portable_math.h"
#include "engine/random_stream.h"
#include "engine/variable.h"
#include "texture/perlin_noise.h"
#include "texture/row_workers.h"

namespace {

constexpr float kDefaultSeed = 4.0f;
constexpr float kMarblePi = 3.14159265f;
constexpr float kMarbleTurbulence = 9.0f;
constexpr float kMarbleStripes = 7.0f;
constexpr float kCloudOffset = 0.5f;

// Adds the parameters both noise generators share, in their fixed order.
void addSeedParameter(zarnBase* node) {
  node->addParameter(newNode<zarnRTIVarFloat>(), "seed")->setFloat(kDefaultSeed);
}

void addColorScaleParameters(zarnBase* node) {
  node->addParameter(newNode<zarnRTIVarColor>(), "cola")->setColor(1.0f, 1.0f, 1.0f, 1.0f);
  node->addParameter(newNode<zarnRTIVarColor>(), "colb")->setColor(0.0f, 0.0f, 0.0f, 0.0f);
  node->addParameter(newNode<zarnRTIVarFloat>(), "scale")->setFloat(1.0f);
}

// A layer value of 0.7 over 0.6 leaves 0.1, so places where two layers agree turn dark. Alpha is
// folded in the same way.
Color4 absoluteDifference(const Color4& a, const Color4& b) {
  return {std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b), std::fabs(a.a - b.a)};
}

}  // namespace

zarnPerlinDifCloud::zarnPerlinDifCloud() {
  addSeedParameter(this);
  addParameter(newNode<zarnRTIVarInt>(), "repeat")->setInt(1);
  addColorScaleParameters(this);
}

void zarnPerlinDifCloud::generate() {
  updateParameters(0.0f, 0.0f);
  // Comes before the clear and the rows, because a new size replaces the image and both
  // coordinates are divided by it.
  applySizeParameters();
  const Color4 cola = colorParameter("cola");
  const Color4 colb = colorParameter("colb");
  const float seed = floatParameter("seed");
  const int layers = intParameter("repeat");
  const float scale = floatParameter("scale");

  // Each layer is differenced with what the image already holds, so a previous result must be gone
  // before the first one.
  clear();
  randomSeed(seed);
  for (int layer = 0; layer < layers; ++layer) {
    // Every layer takes its own draw from the stream; with "repeat" at 0 or below the image just
    // stays cleared.
    initNoise(randomNext());
    forEachRow(height, [&](int y) {
      const float ey = static_cast<float>(y) * scale / static_cast<float>(height);
      for (int x = 0; x < width; ++x) {
        const float ex = static_cast<float>(x) * scale / static_cast<float>(width);
        // A sum of 0 lands halfway between the two colours, and sums beyond -0.5 or 0.5 saturate
        // to pure colb or cola.
        const float c = clampUnit(fractalSum(ex, ey) + kCloudOffset);
        const Color4 colour = blendColors(cola, colb, c);
        setPixel(x, y, absoluteDifference(getPixel(x, y, false), colour));
      }
    });
  }
}

void zarnPerlinDifCloud::getClassName(char* buffer, int length) {
  copyClassName("zarnPerlinDifCloud", buffer, length);
}

zarnPerlinMarble::zarnPerlinMarble() {
  addSeedParameter(this);
  addColorScaleParameters(this);
}

void zarnPerlinMarble::generate() {
  updateParameters(0.0f, 0.0f);
  const Color4 cola = colorParameter("cola");
  const Color4 colb = colorParameter("colb");
  const float seed = floatParameter("seed");
  const float scale = floatParameter("scale");

  randomSeed(seed);
  initNoise(randomNext());
  forEachRow(height, [&](int y) {
    const float gy = static_cast<float>(y) * scale / static_cast<float>(height);
    for (int x = 0; x < width; ++x) {
      const float gx = static_cast<float>(x) * scale / static_cast<float>(width);
      // Without turbulence, scale 1 takes the phase from 0 to 7 pi across the width, which is
      // three and a half periods; the first crest lies at gx = 1/14.
      const float phase = (turbulence(gx, gy) * kMarbleTurbulence + gx * kMarbleStripes) * kMarblePi;
      const float t = clampUnit(pmath::sin(phase));
      setPixel(x, y, blendColors(cola, colb, t));
    }
  });
}

void zarnPerlinMarble::getClassName(char* buffer, int length) {
  copyClassName("zarnPerlinMarble", buffer, length);
}
