// gl_feedback.h: what GL was asked to draw, read back through feedback
// mode, for tests that check geometry without looking at pixels.
//
//     GlFeedback fb = readGlFeedback([&] { effect.render(0, 0); });
//     fb.polygons.size();   // Mesa reports a quad as two triangles
//     fb.lines[0].from.x;   // window coordinates
//
// The scene tests and the effect tests fold these records into their own
// views; one reader keeps the parsing of the feedback buffer in one place.
#pragma once

#include <functional>
#include <vector>

namespace ormel_test {

// One GL_3D_COLOR_TEXTURE vertex.
struct GlFeedbackVertex {
  float x, y, z;     // window coordinates, z in 0..1
  float r, g, b, a;  // colour after clamping
  float s, t;        // texture coordinate
};

struct GlFeedbackLine {
  GlFeedbackVertex from, to;
};

struct GlFeedback {
  std::vector<std::vector<GlFeedbackVertex>> polygons;  // in drawing order
  std::vector<GlFeedbackLine> lines;                    // in drawing order
};

// Runs draw in feedback mode and parses what it produced. A full buffer or
// a token other than polygons, lines and pass-throughs fails the test.
GlFeedback readGlFeedback(const std::function<void()>& draw);

}  // namespace ormel_test
