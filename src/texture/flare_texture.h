// flare_texture.h: a light flare of glow, corona ring and random rays.
//
// With u = 2x / W - 1, v = 2y / H - 1, r = sqrt(u^2 + v^2) and the
// direction theta = atan2(u, v) + pi (0 .. 2 pi), the intensity is
//
//   glow    I  = 1 - r^(1 / exposure)                    for r < 1
//   corona  I += corona sin(pi (r - r2) / r2_len)         for r2 < r < r2 + r2_len
//   ray     I += w exposure sin(pi (theta - a + w) / 2w)  for |theta - a| < w,
//           half-width w = 1 / (r raystrength), at most 1, for the first of
//           the "num" random ray angles a that covers theta
//
// then I is capped at 1 and coloured: below one half it scales "color"
// (2 I color), above it burns out towards white (c + t |c - 1|, t = 2I - 1),
// so the centre of a flare whose channels are at most 1 is pure white.
// Rays narrow and fade as 1 / r; all four library flares share the seed
// and so point their rays the same way.
#pragma once

#include "texture/texture.h"

// Room for this many rays: "num" must not exceed it.
constexpr int kMaxFlareRays = 32;

// Parameters: "r2" 0.25, "r2_len" 0.1, "exposure" 3.0, "corona" 0.25,
// "raystrength" 100.0, "seed" 3.0, "num" 16, "color" (0.25, 0.25, 1, 1).
class zarnGenFlare : public TextureGenerator {
 public:
  zarnGenFlare();
  void generate() override;
  void getClassName(char* buffer, int length) override;
};
