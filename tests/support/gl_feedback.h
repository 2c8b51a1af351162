// gl_feedback.h: what GL was asked to draw, read back through feedback
// mode, for tests that check geometry without looking at pixels.
//
//     GlFeedback fb = readGlFeedback([&] { effect.render(0, 0); });
//     fb.polygons.size();   // Mesa reports a quad as two triangles
//     fb.lines[0].from.x;   // window coordinates
//
// The scene tests and the effect tests fold these records into their own
// views; one reader keeps the parsing of the feedback buffer in one place.
//
// Feedback mode is the system GL's own: the GL layer has none (what a case
// checks through it is the geometry the code sends, the same over either
// GL). A case that reads it starts with ORMEL_NEEDS_GL_FEEDBACK(), which
// skips it over the layer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#ifdef ORMEL_GL_LAYER
#define ORMEL_NEEDS_GL_FEEDBACK() GTEST_SKIP() << "feedback mode is the system GL's; the GL layer has none"
#else
#define ORMEL_NEEDS_GL_FEEDBACK() static_cast<void>(0)
#endif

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
