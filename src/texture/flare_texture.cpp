/*
 * Shades each pixel in two stages: flareIntensity turns a centred position into one brightness,
 * and burnOut maps that brightness onto every channel of the colour. generate() gathers the
 * parameters and draws the ray angles on the calling thread first, and shadeCentred then spreads
 * the pixels over the row workers. The random stream is therefore used up before the rows start,
 * and the finished shape is only read by them.
 */
#include "texture/flare_texture.h"

#include <algorithm>
#include <cmath>

#include "engine/node_arena.h"
#include "engine/portable_math.h"
#include "engine/random_stream.h"
#include "engine/variable.h"

namespace {

// The flare was tuned with these single-precision constants.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831854820251465f;

struct FlareShape {
  float r2;
  float r2Length;
  float exposure;
  float corona;
  float rayStrength;
  int rayCount;
  float rayAngles[kMaxFlareRays];
};

float flareIntensity(const FlareShape& shape, float u, float v) {
  const float r = std::sqrt(u * u + v * v);
  // The glow falls off steeply near the centre: with exposure 3, r = 0.125 gives a root of 0.5 and
  // so an intensity of 0.5.
  float intensity = r < 1.0f ? 1.0f - pmath::pow(r, 1.0f / shape.exposure) : 0.0f;

  // The strict bounds leave no r to match when r2Length is 0, so the division is never reached
  // then. With the defaults the ring peaks at r = 0.3, where it adds 0.25.
  if (r > shape.r2 && r < shape.r2 + shape.r2Length) {
    intensity = intensity + shape.corona * pmath::sin(kPi * (r - shape.r2) / shape.r2Length);
  }

  const float reach = r * shape.rayStrength;
  // The cap also covers the centre, where reach is 0 and must not be divided by. With raystrength
  // 100, r = 0.5 gives a half-width of 0.02 radians.
  const float halfWidth = reach >= 1.0f ? 1.0f / reach : 1.0f;
  const float theta = pmath::atan2(u, v) + kPi;
  // Only the first ray that covers the direction counts; rays do not
  // continue across the seam at theta = 0 = 2 pi.
  for (int k = 0; k < shape.rayCount; ++k) {
    const float angle = shape.rayAngles[k];
    if (angle - halfWidth < theta && theta < angle + halfWidth) {
      intensity = intensity + halfWidth * shape.exposure *
                                  pmath::sin(kPi * (theta - angle + halfWidth) / (2.0f * halfWidth));
      break;
    }
  }
  return std::min(intensity, 1.0f);
}

float burnOut(float channel, float intensity) {
  // Both branches give the plain channel at intensity 0.5, so there is no step between them.
  if (intensity < 0.5f) return 2.0f * intensity * channel;
  const float t = 2.0f * (intensity - 0.5f);
  return channel + t * std::fabs(channel - 1.0f);
}

}  // namespace

zarnGenFlare::zarnGenFlare() {
  addParameter(newNode<zarnRTIVarFloat>(), "r2")->setFloat(0.25f);
  addParameter(newNode<zarnRTIVarFloat>(), "r2_len")->setFloat(0.1f);
  addParameter(newNode<zarnRTIVarFloat>(), "exposure")->setFloat(3.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "corona")->setFloat(0.25f);
  addParameter(newNode<zarnRTIVarFloat>(), "raystrength")->setFloat(100.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "seed")->setFloat(3.0f);
  addParameter(newNode<zarnRTIVarInt>(), "num")->setInt(16);
  addParameter(newNode<zarnRTIVarColor>(), "color")->setColor(0.25f, 0.25f, 1.0f, 1.0f);
}

void zarnGenFlare::generate() {
  updateParameters(0.0f, 0.0f);
  FlareShape shape;
  shape.r2 = floatParameter("r2");
  shape.r2Length = floatParameter("r2_len");
  shape.exposure = floatParameter("exposure");
  shape.corona = floatParameter("corona");
  shape.rayStrength = floatParameter("raystrength");
  const float seed = floatParameter("seed");
  // The clamp keeps both ray loops inside rayAngles; a negative count means no rays.
  shape.rayCount = std::clamp(intParameter("num"), 0, kMaxFlareRays);
  const Color4 color = colorParameter("color");

  randomSeed(seed);
  for (int k = 0; k < shape.rayCount; ++k) shape.rayAngles[k] = randomUnit() * kTwoPi;

  shadeCentred([&](float u, float v) {
    const float intensity = flareIntensity(shape, u, v);
    return Color4{burnOut(color.r, intensity), burnOut(color.g, intensity),
                  burnOut(color.b, intensity), burnOut(color.a, intensity)};
  });
}

void zarnGenFlare::getClassName(char* buffer, int length) {
  copyClassName("zarnGenFlare", buffer, length);
}
