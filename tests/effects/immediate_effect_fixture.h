// immediate_effect_fixture.h: what the tests of the immediate-mode effects
// share: flat-coloured stand-in textures and GL feedback of the quads and
// lines an effect sends (the lit pixels of a frame come with FontContextTest).
//
// All of it runs in the one GL context of the test binary (FontContextTest),
// which also holds the outline font the greetings are drawn with.
//
//     class MyEffect : public ImmediateEffectTest {};
//     TEST_F(MyEffect, Draws) {
//       TextureHandles t = flatTextures(white());
//       Primitives p = capturePrimitives([&] { effect.render(0, 0); });
//     }
#pragma once

#include <functional>
#include <vector>

#include "effects/font_context.h"
#include "platform/api/gl_api.h"
#include "support/gl_feedback.h"
#include "texture/texture_handles.h"

using FeedbackVertex = ormel_test::GlFeedbackVertex;

// A feedback quad: GL reports it as two triangles, folded back here.
struct FeedbackQuad {
  float left, right, bottom, top;  // window-space bounds
  float r, g, b;                   // colour of its first vertex
};

using FeedbackLine = ormel_test::GlFeedbackLine;

struct Primitives {
  std::vector<FeedbackVertex> triangles;  // three vertices each
  std::vector<FeedbackLine> lines;

  int quadCount() const { return static_cast<int>(triangles.size() / 6); }
  FeedbackQuad quad(int index) const;
};

// Everything draw sends to GL, in order, as seen through feedback mode.
Primitives capturePrimitives(const std::function<void()>& draw);

class ImmediateEffectTest : public FontContextTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A 4 x 4 texture of one colour, deleted after the test.
  GLuint flatTexture(unsigned char r, unsigned char g, unsigned char b);
  GLuint white() { return flatTexture(255, 255, 255); }
  GLuint black() { return flatTexture(0, 0, 0); }
  // A table whose every entry is the given texture.
  static TextureHandles flatTextures(GLuint texture);

 private:
  std::vector<GLuint> textures_;
};

int modelviewDepth();
