/*
 * Captures what an effect sends to GL through feedback and supplies plain textures to draw with.
 * capturePrimitives flattens the reported polygons into one vertex list, and Primitives::quad
 * folds six vertices at a time back into a rectangle, which fits only when the effect draws its
 * polygons as quads. Textures are noted in textures_ so that TearDown can delete them from the
 * context that outlives the test.
 */
#include "effects/immediate_effect_fixture.h"

#include <algorithm>
#include <utility>

// index must be below quadCount(); index 1 covers vertices 6 to 11.
FeedbackQuad Primitives::quad(int index) const {
  FeedbackQuad q{1e30f, -1e30f, 1e30f, -1e30f, 0.0f, 0.0f, 0.0f};
  for (int k = 0; k < 6; ++k) {
    const FeedbackVertex& v = triangles[6 * index + k];
    q.left = std::min(q.left, v.x);
    q.right = std::max(q.right, v.x);
    q.bottom = std::min(q.bottom, v.y);
    q.top = std::max(q.top, v.y);
  }
  const FeedbackVertex& first = triangles[6 * index];
  q.r = first.r, q.g = first.g, q.b = first.b;
  return q;
}

Primitives capturePrimitives(const std::function<void()>& draw) {
  ormel_test::GlFeedback fb = ormel_test::readGlFeedback(draw);
  Primitives result;
  for (const auto& polygon : fb.polygons) {
    EXPECT_EQ(polygon.size(), 3u) << "polygons are reported as triangles";
    result.triangles.insert(result.triangles.end(), polygon.begin(), polygon.end());
  }
  result.lines = std::move(fb.lines);
  return result;
}

void ImmediateEffectTest::SetUp() {
  // Runs first because it makes the context current for the GL call after it.
  FontContextTest::SetUp();
  glLineWidth(1.0f);
}

void ImmediateEffectTest::TearDown() {
  glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
  textures_.clear();
  glDisable(GL_LIGHTING);
  // FontContextTest::SetUp does not reset this light, so left on it would last into later tests.
  glDisable(GL_LIGHT0);
}

GLuint ImmediateEffectTest::flatTexture(unsigned char r, unsigned char g, unsigned char b) {
  constexpr int kSide = 4;
  unsigned char pixels[kSide * kSide * 4];
  for (int i = 0; i < kSide * kSide; ++i) {
    pixels[4 * i] = r, pixels[4 * i + 1] = g, pixels[4 * i + 2] = b, pixels[4 * i + 3] = 255;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The default minifying filter needs mipmaps; with level 0 alone the texture would be incomplete
  // and not applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  textures_.push_back(name);
  return name;
}

TextureHandles ImmediateEffectTest::flatTextures(GLuint texture) {
  TextureHandles handles;
  for (GLuint& name : handles.names) name = texture;
  return handles;
}

// The depth is 1 when only the base matrix is on the stack, so balanced pushes and pops leave it
// unchanged.
int modelviewDepth() {
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  return depth;
}
