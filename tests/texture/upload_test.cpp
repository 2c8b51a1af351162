/*
 * Checks what uploadTexture leaves in GL, by reading textures back in a context that is new for
 * each test: a name without an image for null, the pixels placed in a 256 x 256 texture, and the
 * evaluation of the operator beforehand.
 */
#include <gtest/gtest.h>

#include "platform/api/gl_api.h"
#include "support/gl_context.h"
#include "texture/texture_upload.h"
#include "texture_fixtures.h"

using texture_test::FixedImage;

namespace {

class Upload : public ormel_test::GlTest {};

}  // namespace

TEST_F(Upload, NullGivesANameWithoutImage) {
  const GLuint name = uploadTexture(nullptr);
  EXPECT_NE(name, 0u);
  // The queries below act on the bound texture, so the upload must leave its new name bound.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), name);
  GLint width = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 0);
  GLint filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_LINEAR);
}

// The staging buffer keeps what the previous upload left around a smaller
// image, and a larger image arrives cut to its top-left 256 x 256.
TEST_F(Upload, SharedStagingBufferIsNeverCleared) {
  FixedImage large(512, 512);
  large.fillWithPositions();
  const GLuint first = uploadTexture(&large);
  std::vector<unsigned char> expected(256 * 256 * 4);
  large.toBytes(expected.data(), 256, 256, 4);
  EXPECT_EQ(texture_test::readTexture(first), expected);

  FixedImage tiny(2, 2);
  tiny.fill({1, 1, 1, 1});
  const GLuint second = uploadTexture(&tiny);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      // Only the 2 x 2 corner turns white; the rest of expected still holds the large image's
      // bytes. Pixel (1, 1) starts at (1 + 256) * 4 = 1028.
      for (int c = 0; c < 4; ++c) expected[(x + y * 256) * 4 + c] = 255;
    }
  }
  EXPECT_EQ(texture_test::readTexture(second), expected);
  EXPECT_NE(first, second);
}

TEST_F(Upload, EvaluatesTheOperatorFirst) {
  struct Spot : TextureGenerator {
    void generate() override { setPixel(3, 4, {1, 0.5f, 0, 1}); }
  } spot;
  const GLuint name = uploadTexture(&spot);
  EXPECT_EQ(spot.evaluated, 1);
  const std::vector<unsigned char> bytes = texture_test::readTexture(name);
  // Pixel (3, 4) starts at byte (3 + 1024) * 4 = 4108.
  const unsigned char* p = &bytes[(3 + 4 * 256) * 4];
  EXPECT_EQ(p[0], 255);
  // 0.5 * 255 is 127.5, and the conversion must drop the fraction, not round up to 128.
  EXPECT_EQ(p[1], 127);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], 255);
}
