/*
 * Blends two colours by distance from the image centre, with generate() reading the parameters
 * once and shadeCentred applying the captured values to each pixel on the row workers.
 */
#include "texture/phong_texture.h"

#include <cmath>

#include "engine/node_arena.h"
#include "engine/portable_math.h"
#include "engine/variable.h"

zarnGenPhong::zarnGenPhong() {
  addParameter(newNode<zarnRTIVarColor>(), "cola")->setColor(0.0f, 0.9f, 0.7f, 1.0f);
  addParameter(newNode<zarnRTIVarColor>(), "colb")->setColor(0.9f, 0.3f, 0.1f, 1.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "falloff")->setFloat(2.0f);
}

void zarnGenPhong::generate() {
  updateParameters(0.0f, 0.0f);
  const Color4 cola = colorParameter("cola");
  const Color4 colb = colorParameter("colb");
  const float exponent = 1.0f / floatParameter("falloff");

  shadeCentred([&](float u, float v) {
    const float r = std::sqrt(u * u + v * v);
    // Corners reach r of about 1.41, so without this test the blend factor would pass 1 and
    // overshoot cola.
    const float f = r >= 1.0f ? 1.0f : pmath::pow(r, exponent);
    return blendColors(cola, colb, f);
  });
}

void zarnGenPhong::getClassName(char* buffer, int length) {
  copyClassName("zarnGenPhong", buffer, length);
}
