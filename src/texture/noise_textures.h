// noise_textures.h: cloud and marble, both made of gradient noise.
//
// Each generation reseeds the engine's random stream from "seed" and
// builds its noise tables from the stream's next draw, so an image depends
// on its parameters only, never on what was generated before it.
//
//   cloud   c = clamp(fractalSum(ex, ey) + 0.5), colour = c cola + (1 - c) colb
//           with (ex, ey) = (x, y) * scale / size; every one of "repeat"
//           layers has its own tables and is folded into the image by
//           channel-wise absolute difference, which makes thin creases.
//   marble  t = clamp(sin((turbulence(gx, gy) * 9 + gx * 7) * pi)),
//           colour = t cola + (1 - t) colb; the gx * 7 term makes the
//           veins run mostly vertically, the clamp leaves plain colb
//           over the negative half of every period.
#pragma once

#include "texture/texture.h"

// Parameters: "width", "height" (256; applied), "seed" 4.0, "repeat" 1,
// "cola" (1, 1, 1, 1), "colb" (0, 0, 0, 0), "scale" 1.0.
class zarnPerlinDifCloud : public TextureGenerator {
 public:
  zarnPerlinDifCloud();
  void generate() override;
  void getClassName(char* buffer, int length) override;
};

// Parameters: "seed" 4.0, "cola" (1, 1, 1, 1), "colb" (0, 0, 0, 0),
// "scale" 1.0. Always 256 x 256.
class zarnPerlinMarble : public TextureGenerator {
 public:
  zarnPerlinMarble();
  void generate() override;
  void getClassName(char* buffer, int length) override;
};
