// texture_fixtures.h: small images with known content for operator tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/api/gl_api.h"
#include "support/fnv1a.h"
#include "texture/texture.h"

namespace texture_test {

// The RGBA bytes of a 256 x 256 GL texture, as uploaded (needs a context).
inline std::vector<unsigned char> readTexture(GLuint name) {
  std::vector<unsigned char> bytes(256 * 256 * 4);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  return bytes;
}

// A generator that computes nothing: its pixels are whatever the test put
// there, and evaluating it leaves them alone.
class FixedImage : public Texture {
 public:
  FixedImage(int width, int height) : Texture(width, height, FormGenerator) {}

  // Each pixel gets a colour that encodes its position, distinct
  // everywhere: r = x / width, g = y / height, b = 0.25, a = 0.75.
  void fillWithPositions() {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        setPixel(x, y,
                 {static_cast<float>(x) / width, static_cast<float>(y) / height, 0.25f, 0.75f});
      }
    }
  }

  void fill(const Color4& colour) {
    ensureImage();
    for (Color4& p : pixels) p = colour;
  }
};

inline bool sameColor(const Color4& a, const Color4& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

inline std::vector<unsigned char> bytesOf(const Texture& texture) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(texture.width) * texture.height * 4);
  texture.toBytes(bytes.data(), texture.width, texture.height, 4);
  return bytes;
}

// 64-bit FNV-1a of an image's bytes: pins an image in one number.
inline std::uint64_t checksum(const std::vector<unsigned char>& bytes) { return ormel_test::fnv1a(bytes); }

}  // namespace texture_test

// Lets gtest print colours in failure messages.
inline std::ostream& operator<<(std::ostream& out, const Color4& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
