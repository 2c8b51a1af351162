// Runs in a process of its own: fontconfig reads its configuration once.
#include "effects/text3d.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "effects/captions.h"
#include "platform/api/gl_api.h"
#include "support/gl_context.h"

namespace {

class NoFontTest : public ormel_test::GlTest {
 protected:
  // A font configuration that knows no directories, so no face matches.
  void SetUp() override {
    ormel_test::GlTest::SetUp();
    conf_ = std::filesystem::temp_directory_path() / ("ormel-no-fonts-" + std::to_string(getpid()) + ".conf");
    FILE* file = std::fopen(conf_.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n", file);
    std::fclose(file);
    setenv("FONTCONFIG_FILE", conf_.c_str(), 1);
  }
  void TearDown() override {
    ormel_test::GlTest::TearDown();
    std::filesystem::remove(conf_);
  }

  std::filesystem::path conf_;
};

TEST_F(NoFontTest, WithoutAFaceStringsDrawNothingAndTheShowGoesOn) {
  initCaptions();
  EXPECT_EQ(Text3D::listBase(), 0u);
  EXPECT_EQ(Text3D::advance("loose lines"), 0.0f);
  // The lists reserved for the font (the first names of a fresh context)
  // were given back.
  for (GLuint list = 1; list <= 255; ++list) EXPECT_FALSE(glIsList(list)) << list;

  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  drawCaptionLooseLines(1.5f);
  drawCaptionLooseLines(1.0f);  // full level, if there were letters
  drawCaptionEndOfIntro(0.785f);
  for (unsigned char v : ormel_test::readBackBufferRgb(0, 0, 640, 480)) ASSERT_EQ(v, 0);
}

}  // namespace
