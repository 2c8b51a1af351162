// gl_context.h: a real GL context for tests.
//
// Opens a hidden 640x480 window (double-buffered RGBA, 24-bit depth, no
// alpha or stencil bits requested) on a virtual backend and makes its GL
// context current. Needs a display (Xvfb under test.sh).
//
//     class MyDrawing : public ormel_test::GlTest {};
//     TEST_F(MyDrawing, ClearsToRed) {
//       glClearColor(1, 0, 0, 1);
//       glClear(GL_COLOR_BUFFER_BIT);
//       auto rgb = ormel_test::readBackBufferRgb(0, 0, 1, 1);   // {255, 0, 0}
//     }
//
// Code that wants a context outside a fixture holds a GlContext instead.
// Over the GL layer the fixture also fails a test that made a call the
// layer reports as unsupported.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/virtual/virtual_backend.h"

namespace ormel_test {

class GlContext {
 public:
  explicit GlContext(int width = 640, int height = 480);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // False when the display or the context could not be had.
  bool ok() const { return ok_; }
  platform::VirtualBackend& backend() { return backend_; }

 private:
  platform::VirtualBackend backend_;
  bool ok_ = false;
};

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  platform::VirtualBackend& backend() { return context_->backend(); }

 private:
  std::unique_ptr<GlContext> context_;
  unsigned unsupportedBefore_ = 0;
};

// width x height pixels of the back buffer from (x, y) upwards, as rows of
// RGB bytes, bottom row first (GL order).
std::vector<unsigned char> readBackBufferRgb(int x, int y, int width, int height);

}  // namespace ormel_test
