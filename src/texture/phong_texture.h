// phong_texture.h: a radial blend for highlight spots and soft circles.
//
// With r the distance from the image centre (1 at the middle of each
// edge), f = r^(1 / falloff) inside the unit circle and 1 beyond it; the
// pixel is f cola + (1 - f) colb. So "colb" sits at the centre, "cola" at
// and beyond r = 1, and falloff 2 puts their midpoint at r = 0.25.
#pragma once

#include "texture/texture.h"

// Parameters: "cola" (0, 0.9, 0.7, 1), "colb" (0.9, 0.3, 0.1, 1),
// "falloff" 2.0.
class zarnGenPhong : public TextureGenerator {
 public:
  zarnGenPhong();
  void generate() override;
  void getClassName(char* buffer, int length) override;
};
