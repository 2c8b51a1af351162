/*
 * Multiplies two textures pixel by pixel; each row writes only its own pixels, so forEachRow may
 * share them out.
 */
#include "texture/texture_mixers.h"

#include "texture/row_workers.h"

void zarnMixMul::combine(zarnBase* first, zarnBase* second) {
  const Texture* a = asTexture(first);
  const Texture* b = asTexture(second);
  // Unless both inputs are textures, the image keeps its previous contents.
  if (!a || !b) return;
  forEachRow(height, [&](int y) {
    for (int x = 0; x < width; ++x) {
      const Color4 p = b->getPixel(x, y, false);
      const Color4 q = a->getPixel(x, y, false);
      setPixel(x, y, {p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a});
    }
  });
}

void zarnMixMul::getClassName(char* buffer, int length) {
  copyClassName("zarnMixMul", buffer, length);
}
