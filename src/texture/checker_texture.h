// checker_texture.h: a two-colour checkerboard.
//
// The cell of column x / size and row y / size has "cola" when the two
// numbers add up to an even number (the top-left cell among them) and
// "colb" otherwise.
#pragma once

#include "texture/texture.h"

// Parameters: "size" 16 (cell edge in pixels, at least 1),
// "cola" (0, 0, 0, 1), "colb" (1, 1, 1, 1).
class zarnGenChecker : public TextureGenerator {
 public:
  zarnGenChecker();
  void generate() override;
  // Reports "zarnGenPhong": the checker has always carried the phong
  // generator's class name.
  void getClassName(char* buffer, int length) override;
};
