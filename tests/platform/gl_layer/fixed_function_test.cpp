// Fixed-function drawing the show relies on, pinned by reading pixels back.
#include <gtest/gtest.h>

#include "platform/gl_api.h"
#include "support/gl_context.h"

namespace {

class FixedFunction : public ormel_test::GlTest {};

TEST_F(FixedFunction, ColouredQuadFillsItsPixels) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor3f(1.0f, 0.5f, 0.0f);
  glBegin(GL_QUADS);
  glVertex2f(-0.5f, -0.5f);
  glVertex2f(0.5f, -0.5f);
  glVertex2f(0.5f, 0.5f);
  glVertex2f(-0.5f, 0.5f);
  glEnd();
  const auto centre = ormel_test::readBackBufferRgb(320, 240, 1, 1);
  EXPECT_EQ(centre, (std::vector<unsigned char>{255, 128, 0}));
  const auto corner = ormel_test::readBackBufferRgb(10, 10, 1, 1);
  EXPECT_EQ(corner, (std::vector<unsigned char>{0, 0, 0}));
}

}  // namespace
