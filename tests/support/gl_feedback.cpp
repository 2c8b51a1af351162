/*
 * Draws in GL's feedback mode and turns the stream of floats that GL writes into polygons and
 * lines. The stream is a token followed by its data, so the parser must consume exactly the length
 * of each record to land on the next token.
 */
#include "support/gl_feedback.h"

#include <gtest/gtest.h>

#include "platform/api/gl_api.h"

namespace ormel_test {

GlFeedback readGlFeedback(const std::function<void()>& draw) {
  static std::vector<GLfloat> buffer(1 << 22);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of floats written, or a negative number on overflow;
  // the loop then never runs and the result is empty.
  const int count = glRenderMode(GL_RENDER);
  EXPECT_GE(count, 0) << "feedback buffer overflow";
  // A GL_3D_COLOR_TEXTURE vertex: x y z, r g b a, s t r q.
  constexpr int kVertexFloats = 11;
  auto vertexAt = [&](int i) {
    const GLfloat* v = &buffer[i];
    return GlFeedbackVertex{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
  };
  GlFeedback result;
  for (int i = 0; i < count;) {
    const int token = static_cast<int>(buffer[i++]);
    if (token == GL_POLYGON_TOKEN) {
      const int n = static_cast<int>(buffer[i++]);
      std::vector<GlFeedbackVertex>& polygon = result.polygons.emplace_back();
      // A triangle takes 35 floats: token, count 3, then 3 x 11.
      for (int k = 0; k < n; ++k, i += kVertexFloats) polygon.push_back(vertexAt(i));
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      result.lines.push_back({vertexAt(i), vertexAt(i + kVertexFloats)});
      i += 2 * kVertexFloats;
    } else if (token == GL_PASS_THROUGH_TOKEN) {
      i += 1;
    } else {
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
  }
  return result;
}

}  // namespace ormel_test
