// feedback.h: what GL was asked to draw, read back through feedback mode.
//
// Feedback reports every vertex that survives clipping in window
// coordinates with its texture coordinate, so a test can check geometry
// exactly without looking at pixels. Mesa reports a quad as two triangles;
// corners() folds the shared vertices back together.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "support/gl_feedback.h"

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

// Runs draw in feedback mode and keeps its polygons; any line drawn fails
// the test, as scene nodes send only polygons.
inline Feedback captureFeedback(const std::function<void()>& draw) {
  const ormel_test::GlFeedback fb = ormel_test::readGlFeedback(draw);
  EXPECT_TRUE(fb.lines.empty()) << fb.lines.size() << " lines drawn";
  Feedback result;
  for (const auto& polygon : fb.polygons) {
    ++result.polygons;
    for (const auto& v : polygon) result.vertices.push_back({v.x, v.y, v.z, v.s, v.t});
  }
  return result;
}

}  // namespace scene_test
