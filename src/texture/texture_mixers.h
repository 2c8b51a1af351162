// texture_mixers.h: operators that combine two images.
//
// zarnMixMul multiplies inputs 0 and 1 channel by channel, alpha included,
// over its own 256 x 256: white opaque leaves the other image as it is,
// transparent black gives transparent black. It neither resizes nor reads
// parameters; a smaller input reads transparent black past its edges.
#pragma once

#include "texture/texture.h"

class zarnMixMul : public TextureCombiner {
 public:
  void combine(zarnBase* first, zarnBase* second) override;
  void getClassName(char* buffer, int length) override;
};
