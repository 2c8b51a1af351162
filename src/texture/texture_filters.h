// texture_filters.h: operators that compute an image from input 0.
//
// Both filters take the size of their input before computing and read it
// only through getPixel, never their own half-written image, so the rows
// may be computed in any order.
//
//   convolution  out(x, y).rgb = scale * sum over the 3 x 3 neighbourhood
//                of weight * in.rgb, the rows weighted by "conv1" (above),
//                "conv2" (own row) and "conv3" (below), their x, y, z for
//                the left, middle and right neighbour; neighbours past an
//                edge wrap (-1 reads 1, n reads 0); alpha is always 0 and
//                nothing is clamped.
//   distort      a = (b + g + r) * freq of the input pixel, then
//                out(x, y) = in(x + cos(a) xamount, y + sin(a) yamount),
//                the source wrapped once into the image and truncated; a
//                source still outside reads transparent black.
#pragma once

#include "texture/texture.h"

// Parameters: "conv1" (0, -1, 0), "conv2" (-1, 5, -1), "conv3" (0, -1, 0),
// "scale" 1.0: a sharpening kernel.
class zarnFilterConvolution : public TextureFilter {
 public:
  zarnFilterConvolution();
  void apply(zarnBase* input) override;
  void getClassName(char* buffer, int length) override;
};

// Parameters: "xamount" 4.0, "yamount" 4.0 (pixels), "freq" 2.0 (radians
// per unit of summed brightness).
class zarnFilterDistort : public TextureFilter {
 public:
  zarnFilterDistort();
  void apply(zarnBase* input) override;
  void getClassName(char* buffer, int length) override;
};
