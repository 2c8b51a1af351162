/*
 * Computes each output pixel from a single input texture, either as a weighted sum of its 3 x 3
 * neighbourhood or as a lookup displaced by the input's own colour. Both apply() methods refresh
 * the parameters, take over the input's size, and copy what they need into locals before the rows
 * start. The size must be settled first because it bounds the loops and the edge handling. Rows
 * read the source and write this operator's image.
 */
#include "texture/texture_filters.h"

#include <cmath>

#include "engine/node_arena.h"
#include "engine/portable_math.h"
#include "engine/variable.h"
#include "texture/row_workers.h"

// Each vector is one kernel row, top to bottom. The default weights add up to 5 - 4 = 1, so flat
// areas keep their brightness while differences between neighbours are amplified.
zarnFilterConvolution::zarnFilterConvolution() {
  addParameter(newNode<zarnRTIVarVector>(), "conv1")->setVector(0.0f, -1.0f, 0.0f);
  addParameter(newNode<zarnRTIVarVector>(), "conv2")->setVector(-1.0f, 5.0f, -1.0f);
  addParameter(newNode<zarnRTIVarVector>(), "conv3")->setVector(0.0f, -1.0f, 0.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "scale")->setFloat(1.0f);
}

void zarnFilterConvolution::apply(zarnBase* input) {
  updateParameters(0.0f, 0.0f);
  matchInputSize(input);
  const Texture* source = asTexture(input);
  // An input that is not a texture leaves both the size and the image as they were.
  if (!source) return;
  const Vec3 kernel[3] = {vectorParameter("conv1"), vectorParameter("conv2"),
                          vectorParameter("conv3")};
  const float scale = floatParameter("scale");

  forEachRow(height, [&](int y) {
    for (int x = 0; x < width; ++x) {
      float r = 0.0f;
      float g = 0.0f;
      float b = 0.0f;
      for (int k = 0; k < 3; ++k) {
        const float weights[3] = {kernel[k].x, kernel[k].y, kernel[k].z};
        for (int i = 0; i < 3; ++i) {
          // The offsets run from -1 to 1, so coordinates stay within the range that wrapping
          // supports.
          const Color4 p = source->getPixel(x - 1 + i, y - 1 + k, true);
          r = r + weights[i] * p.r;
          g = g + weights[i] * p.g;
          b = b + weights[i] * p.b;
        }
      }
      // The sums are stored unclamped, and the input's alpha is not carried over. A kernel of nine
      // ones needs a scale of 1/9 to act as an average.
      setPixel(x, y, {r * scale, g * scale, b * scale, 0.0f});
    }
  });
}

void zarnFilterConvolution::getClassName(char* buffer, int length) {
  copyClassName("zarnFilterConvolution", buffer, length);
}

zarnFilterDistort::zarnFilterDistort() {
  addParameter(newNode<zarnRTIVarFloat>(), "xamount")->setFloat(4.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "yamount")->setFloat(4.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "freq")->setFloat(2.0f);
}

namespace {
// One wrap only: a source exactly at the size stays there (and reads
// black), one more than a whole size away is not brought back.
float wrapOnce(float c, float size) {
  // With size 256, -3 becomes 253 and 260 becomes 4.
  if (c < 0.0f) return c + size;
  if (c > size) return c - size;
  return c;
}

// Truncates toward zero; a position that cannot land inside the image
// (NaN and huge values included) becomes -1, which reads black.
int sourceIndex(float c, float size) {
  // The range is tested before the cast because converting NaN or an oversized float to int is
  // undefined. Values between -1 and 0 truncate to 0.
  return c > -1.0f && c < size ? static_cast<int>(c) : -1;
}
}  // namespace

void zarnFilterDistort::apply(zarnBase* input) {
  updateParameters(0.0f, 0.0f);
  matchInputSize(input);
  const Texture* source = asTexture(input);
  if (!source) return;
  const float xAmount = floatParameter("xamount");
  const float yAmount = floatParameter("yamount");
  const float frequency = floatParameter("freq");
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);

  forEachRow(height, [&](int y) {
    for (int x = 0; x < width; ++x) {
      const Color4 p = source->getPixel(x, y, false);
      // The channel sum picks the direction of the shift: black gives angle 0 and reads xamount
      // pixels to the right, while mid grey with freq 2 gives 1.5 * 2 = 3 radians. Areas of one
      // colour therefore move as a block.
      const float angle = (p.b + p.g + p.r) * frequency;
      const float sx = wrapOnce(static_cast<float>(x) + pmath::cos(angle) * xAmount, w);
      const float sy = wrapOnce(static_cast<float>(y) + pmath::sin(angle) * yAmount, h);
      setPixel(x, y, source->getPixel(sourceIndex(sx, w), sourceIndex(sy, h), false));
    }
  });
}

void zarnFilterDistort::getClassName(char* buffer, int length) {
  copyClassName("zarnFilterDistort", buffer, length);
}
