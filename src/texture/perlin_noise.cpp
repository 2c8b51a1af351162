#include "texture/perlin_noise.h"

#include <cmath>

#include "platform/api/runtime_rand.h"

namespace {

// 256 lattice entries; the tables repeat their first 258 entries behind
// the 256 so that perm[i + by1] never needs a second wrap.
constexpr int kLattice = 256;
constexpr int kLatticeMask = kLattice - 1;
constexpr int kTableSize = kLattice + kLattice + 2;
// Shifts the domain so that coordinates above -4096 truncate like floor.
constexpr float kDomainOffset = 4096.0f;
constexpr int kOctaves = 8;

struct Gradient {
  float x;
  float y;
};

int gPerm[kTableSize];
Gradient gGrad[kTableSize];

// One table value from the runtime generator: -1 .. 1 in steps of 1/256.
float drawComponent() {
  return static_cast<float>(platform::runtimeRand() % (2 * kLattice) - kLattice) /
         static_cast<float>(kLattice);
}

// Splits a coordinate into its two lattice cells and the distances to
// them: b0/b1 the cell indices, r0 = t - cell, r1 = r0 - 1.
struct LatticeAxis {
  int b0;
  int b1;
  float r0;
  float r1;
};

LatticeAxis splitAxis(float c) {
  const float t = c + kDomainOffset;
  const int whole = static_cast<int>(t);
  LatticeAxis axis;
  axis.b0 = whole & kLatticeMask;
  axis.b1 = (axis.b0 + 1) & kLatticeMask;
  axis.r0 = t - static_cast<float>(whole);
  axis.r1 = axis.r0 - 1.0f;
  return axis;
}

// Hermite blend 3t^2 - 2t^3: zero slope at both lattice cells.
float sCurve(float t) { return t * t * (3.0f - 2.0f * t); }

float lerp(float t, float a, float b) { return a + t * (b - a); }

float dotGradient(const Gradient& g, float rx, float ry) { return rx * g.x + ry * g.y; }

}  // namespace

// The table was tuned with six draws per entry, of which only the second
// and third feed the 2D gradient; the others still advance the generator
// and must be drawn to keep every later entry in place.
void initNoise(int seed) {
  platform::runtimeSrand(static_cast<unsigned>(seed));
  for (int i = 0; i < kLattice; ++i) {
    gPerm[i] = i;
    (void)drawComponent();
    const float gx = drawComponent();
    const float gy = drawComponent();
    (void)drawComponent();
    (void)drawComponent();
    (void)drawComponent();
    const float length = std::sqrt(gx * gx + gy * gy);
    gGrad[i] = {gx / length, gy / length};
  }
  for (int i = 0; i < kLattice; ++i) {
    const int k = platform::runtimeRand() & kLatticeMask;
    const int swapped = gPerm[i];
    gPerm[i] = gPerm[k];
    gPerm[k] = swapped;
  }
  for (int i = 0; i < kLattice + 2; ++i) {
    gPerm[kLattice + i] = gPerm[i];
    gGrad[kLattice + i] = gGrad[i];
  }
}

float noise2(float x, float y) {
  const LatticeAxis ax = splitAxis(x);
  const LatticeAxis ay = splitAxis(y);

  const int i = gPerm[ax.b0];
  const int j = gPerm[ax.b1];
  const int b00 = gPerm[i + ay.b0];
  const int b10 = gPerm[j + ay.b0];
  const int b01 = gPerm[i + ay.b1];
  const int b11 = gPerm[j + ay.b1];

  const float sx = sCurve(ax.r0);
  const float sy = sCurve(ay.r0);

  float u = dotGradient(gGrad[b00], ax.r0, ay.r0);
  float v = dotGradient(gGrad[b10], ax.r1, ay.r0);
  const float a = lerp(sx, u, v);

  u = dotGradient(gGrad[b01], ax.r0, ay.r1);
  v = dotGradient(gGrad[b11], ax.r1, ay.r1);
  const float b = lerp(sx, u, v);

  return lerp(sy, a, b);
}

float fractalSum(float x, float y) {
  float sum = 0.0f;
  float amplitude = 1.0f;
  for (int octave = 0; octave < kOctaves; ++octave) {
    sum = sum + amplitude * noise2(x, y);
    amplitude = amplitude * 0.5f;
    x = x * 2.0f;
    y = y * 2.0f;
  }
  return sum;
}

float turbulence(float x, float y) {
  float sum = 0.0f;
  float amplitude = 1.0f;
  for (int octave = 0; octave < kOctaves; ++octave) {
    sum = sum + amplitude * std::fabs(noise2(x, y));
    amplitude = amplitude * 0.5f;
    x = x * 2.0f;
    y = y * 2.0f;
  }
  return sum;
}
