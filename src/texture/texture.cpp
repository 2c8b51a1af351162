/*
 * Holds the float image behind the texture operators and controls when its memory exists. An empty
 * pixel vector stands for an all-transparent image, so the readers check for it before they index.
 * The size comes either from the operator's own parameters or from an input, and both routes end
 * in reallocate, which swaps in a fresh image. The free functions supply the clamping and blending
 * arithmetic for the operators.
 */
#include "texture/texture.h"

#include <algorithm>

#include "engine/node_arena.h"
#include "engine/variable.h"

namespace {
constexpr int kOperatorSize = 256;
constexpr Color4 kTransparentBlack{0.0f, 0.0f, 0.0f, 0.0f};

// Reflects coordinates below 0 about the first pixel and wraps those at
// or past n; power-of-two n only. The result can still be n (for c <= -n).
int wrapCoordinate(int c, int n) {
  // With n = 256, -3 & 255 is 253 and the result is 3, while -256 gives 256 itself.
  if (c < 0) return n - (c & (n - 1));
  if (c >= n) return c & (n - 1);
  return c;
}
}  // namespace

Texture::Texture(int width, int height, int32_t form)
    : zarnBase(NodeKindTexture, form),
      width(width),
      height(height) {
  // The parameters start equal to the fields, so applySizeParameters sees a difference only after
  // one of them has changed.
  addParameter(newNode<zarnRTIVarInt>(), "width")->setInt(width);
  addParameter(newNode<zarnRTIVarInt>(), "height")->setInt(height);
}

bool Texture::inside(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }

void Texture::setPixel(int x, int y, const Color4& colour) {
  if (!inside(x, y)) return;
  if (pixels.empty()) ensureImage();
  pixels[x + y * width] = colour;
}

Color4 Texture::getPixel(int x, int y, bool wrap) const {
  if (!inside(x, y)) {
    if (!wrap) return kTransparentBlack;
    x = wrapCoordinate(x, width);
    y = wrapCoordinate(y, height);
    // Reflection can still return the size itself, so the position is tested again before it is
    // used as an index.
    if (!inside(x, y)) return kTransparentBlack;
  }
  if (pixels.empty()) return kTransparentBlack;
  return pixels[x + y * width];
}

// An image without memory already reads as transparent black, so clearing it allocates nothing.
void Texture::clear() { std::fill(pixels.begin(), pixels.end(), kTransparentBlack); }

void Texture::ensureImage() {
  if (pixels.empty()) pixels.assign(static_cast<std::size_t>(width) * height, kTransparentBlack);
}

// Swapping with a temporary really frees the buffer; vector::clear would keep its capacity.
void Texture::releaseImage() { std::vector<Color4>().swap(pixels); }

// Visits inputs depth first without marking nodes, so the graph must have no cycles. An input
// shared by several nodes is simply released again, which changes nothing. The node itself must
// not be null, since its inputs are read.
void releaseTextureImages(zarnBase* node) {
  if (Texture* texture = asTexture(node)) texture->releaseImage();
  for (int i = 0; i < node->inputCount(); ++i) releaseTextureImages(node->inputAt(i));
}

void Texture::applySizeParameters() {
  const int newWidth = intParameter("width");
  const int newHeight = intParameter("height");
  if (newWidth == width && newHeight == height) return;
  reallocate(newWidth, newHeight);
}

void Texture::matchInputSize(zarnBase* input) {
  const Texture* source = asTexture(input);
  if (!source) return;
  if (source->width == width && source->height == height) return;
  reallocate(source->width, source->height);
  // Without this, a later applySizeParameters would find the old numbers and switch the image back
  // to them.
  findParameter("width")->setInt(width);
  findParameter("height")->setInt(height);
}

void Texture::reallocate(int newWidth, int newHeight) {
  evaluated = 0;
  width = newWidth;
  height = newHeight;
  std::vector<Color4>(static_cast<std::size_t>(width) * height, kTransparentBlack).swap(pixels);
}

void Texture::toBytes(unsigned char* destination, int destinationWidth, int destinationHeight,
                      int pixelStep) const {
  const int columns = std::min(width, destinationWidth);
  const int rows = std::min(height, destinationHeight);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      const Color4& p = pixels.empty() ? kTransparentBlack : pixels[x + y * width];
      // With destinationWidth 256 and pixelStep 4, pixel (2, 1) starts at byte (2 + 256) * 4 =
      // 1032. Four bytes are written per pixel, so pixelStep should be at least 4.
      unsigned char* out =
          destination + (static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * destinationWidth) * pixelStep;
      out[0] = channelToByte(p.r);
      out[1] = channelToByte(p.g);
      out[2] = channelToByte(p.b);
      out[3] = channelToByte(p.a);
    }
  }
}

Texture* asTexture(zarnBase* node) {
  return node && node->kind == NodeKindTexture ? static_cast<Texture*>(node) : nullptr;
}

TextureGenerator::TextureGenerator() : Texture(kOperatorSize, kOperatorSize, FormGenerator) {}
TextureCombiner::TextureCombiner() : Texture(kOperatorSize, kOperatorSize, FormCombiner) {}
TextureFilter::TextureFilter() : Texture(kOperatorSize, kOperatorSize, FormFilter) {}

unsigned char channelToByte(float value) {
  // The comparisons are false for NaN, which therefore ends up as 0.
  if (value > 1.0f) {
    value = 1.0f;
  } else if (!(value >= 0.0f)) {
    value = 0.0f;
  }
  // Truncation turns 0.5 into 127, and values just below 1 give 254.
  return static_cast<unsigned char>(static_cast<int>(value * 255.0f));
}

float clampUnit(float value) {
  if (!(value >= 0.0f)) return 0.0f;
  if (value > 1.0f) return 1.0f;
  return value;
}

// t is not clamped here: outside 0 to 1 the result runs past the two colours, so callers limit it
// themselves.
Color4 blendColors(const Color4& a, const Color4& b, float t) {
  const float s = 1.0f - t;
  return {t * a.r + s * b.r, t * a.g + s * b.g, t * a.b + s * b.b, t * a.a + s * b.a};
}
