// texture.h: the float RGBA image every texture operator owns.
//
// A texture operator is a node of kind 1 with an image of its own size.
// Generators write it from their parameters, filters from input 0,
// combiners from inputs 0 and 1; evaluate() runs them once, inputs first.
// Channels are floats and stay unclamped (colours up to 2.0 are common)
// until toBytes turns the image into 8-bit RGBA for upload:
//
//     auto* spot = newNode<zarnGenPhong>();
//     spot->evaluate();
//     Color4 centre = spot->getPixel(128, 128, false);
//     spot->toBytes(bytes, 256, 256, 4);
//
// Reads outside the image give transparent black, writes there are dropped.
//
// The image takes memory only from its first write or evaluation on (until
// then it reads as all transparent black), and releaseImage gives the
// memory back once nothing will read the image again: the show does that
// for every texture after start-up, when the pictures are on the GPU.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/node.h"
#include "engine/vec_math.h"
#include "texture/row_workers.h"

class Texture : public zarnBase {
 public:
  // A width x height image of (0, 0, 0, 0) with the int parameters "width"
  // and "height" holding the size.
  Texture(int width, int height, int32_t form);

  bool inside(int x, int y) const;
  // Dropped when (x, y) is not inside.
  void setPixel(int x, int y, const Color4& colour);
  // Outside the image: (0, 0, 0, 0) without wrap; with wrap a coordinate
  // below 0 reflects about the first pixel (-1 reads 1) and one at or
  // past the size wraps around (n reads 0). Wrapping expects power-of-two
  // sizes and coordinates from -1 to n.
  Color4 getPixel(int x, int y, bool wrap) const;
  void clear();
  // Makes room for the whole image (all zero) if it has none yet; before
  // rows are written in parallel, since setPixel would otherwise make the
  // room itself, which only one thread may do.
  void ensureImage();
  // Frees the image's memory; it reads as transparent black from then on
  // and stays evaluated, so nothing computes it again.
  void releaseImage();

  // Takes the size from the "width" and "height" parameters. A new size
  // gives a new all-zero image and marks the operator as not evaluated.
  void applySizeParameters();
  // Takes the size of a texture input (and writes it to "width" and
  // "height"); inputs of other kinds are ignored.
  void matchInputSize(zarnBase* input);

  // 8-bit RGBA of the top-left part that fits the destination, pixel
  // (x, y) at byte (x + y * destinationWidth) * pixelStep. Each channel is
  // clamped to 0..1 (NaN becomes 0) and scaled by 255, truncated. Bytes
  // outside the written part are left as they were.
  void toBytes(unsigned char* destination, int destinationWidth, int destinationHeight,
               int pixelStep) const;

  // Sets every pixel (x, y) to shade(u, v) with u = 2x / width - 1 and
  // v = 2y / height - 1: -1 at the left and top edges, 0 at the centre.
  // Rows run on the row workers, so shade must only read.
  template <typename Shade>
  void shadeCentred(Shade&& shade) {
    ensureImage();
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    forEachRow(height, [&](int y) {
      const float v = 2.0f * static_cast<float>(y) / h - 1.0f;
      for (int x = 0; x < width; ++x) {
        const float u = 2.0f * static_cast<float>(x) / w - 1.0f;
        setPixel(x, y, shade(u, v));
      }
    });
  }

  int32_t width;
  int32_t height;
  // Row by row, pixel (x, y) at x + y * width; row 0 is uploaded first.
  // Empty while the image takes no memory (see ensureImage).
  std::vector<Color4> pixels;

  void prepareResult() override { ensureImage(); }

 private:
  void reallocate(int newWidth, int newHeight);
};

// Releases the image of every texture operator in the graph under node:
// the node itself and all its inputs, however deep.
void releaseTextureImages(zarnBase* node);

// A texture is an operator when its node kind says so; a reference or
// scene node is not and must not be read as an image.
Texture* asTexture(zarnBase* node);

// The three operator bases: 256 x 256, form fixed, one slot to fill.
class TextureGenerator : public Texture {
 public:
  TextureGenerator();
};

class TextureCombiner : public Texture {
 public:
  TextureCombiner();
};

class TextureFilter : public Texture {
 public:
  TextureFilter();
};

// One channel of toBytes: above 1 gives 255, below 0 or NaN gives 0,
// otherwise value * 255 truncated.
unsigned char channelToByte(float value);

// Clamp used by the generators: below 0 or NaN gives 0, above 1 gives 1.
float clampUnit(float value);

// a * t + b * (1 - t), channel by channel, alpha included.
Color4 blendColors(const Color4& a, const Color4& b, float t);
