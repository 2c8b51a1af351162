// feedback.h: what GL was asked to draw, read back through feedback mode.
//
// Feedback reports every vertex that survives clipping in window
// coordinates with its texture coordinate, so a test can check geometry
// exactly without looking at pixels. Mesa reports a quad as two triangles;
// corners() folds the shared vertices back together.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

namespace scene_test {

struct FeedbackVertex {
  float x, y, z;  // window coordinates, z in 0..1
  float s, t;     // texture coordinate
  bool operator<(const FeedbackVertex& o) const {
    return std::tie(x, y, z, s, t) < std::tie(o.x, o.y, o.z, o.s, o.t);
  }
  bool operator==(const FeedbackVertex& o) const {
    return x == o.x && y == o.y && z == o.z && s == o.s && t == o.t;
  }
};

struct Feedback {
  int polygons = 0;
  std::vector<FeedbackVertex> vertices;

  // The distinct vertices, sorted.
  std::vector<FeedbackVertex> corners() const {
    std::vector<FeedbackVertex> v = vertices;
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }
};

// Runs draw in feedback mode and parses the polygons it produced.
inline Feedback captureFeedback(const std::function<void()>& draw) {
  static std::vector<GLfloat> buffer(1 << 20);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const int count = glRenderMode(GL_RENDER);
  Feedback result;
  // A GL_3D_COLOR_TEXTURE vertex: x y z, r g b a, s t r q.
  constexpr int kVertexFloats = 11;
  for (int i = 0; i < count;) {
    const int token = static_cast<int>(buffer[i++]);
    if (token == GL_POLYGON_TOKEN) {
      const int n = static_cast<int>(buffer[i++]);
      ++result.polygons;
      for (int k = 0; k < n; ++k, i += kVertexFloats) {
        const GLfloat* v = &buffer[i];
        result.vertices.push_back({v[0], v[1], v[2], v[7], v[8]});
      }
    } else if (token == GL_PASS_THROUGH_TOKEN) {
      i += 1;
    } else {
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
  }
  return result;
}

}  // namespace scene_test
