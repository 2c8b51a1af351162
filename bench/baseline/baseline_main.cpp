// ormel-bench-baseline: the least any show could cost on this machine. It
// opens the show's window the way the show does (the window framework on
// the virtual backend, 640 x 480) and then:
// - 320 empty frames, only cleared and swapped, so that ormel-bench can set
//   the show's memory and start-up against them (the memory is read before
//   the fill run);
// - 320 fill frames: one full-screen textured, alpha-blended quad each, the
//   unit of work an effect's frame is set against. The empty frame is too
//   small to divide by (a swap costs 0.4 ms on one machine and 0.95 on
//   another), while every layer, backdrop and echo of an effect is at
//   least such a quad, which is what a weak GPU or a software rasteriser
//   pays for.
// Frames are timed as the show area times them: from one swap to the next,
// the rasteriser let finish before each swap; the first 20 of a run are
// left out and the median of the other 300 is reported. Prints
// "name value unit" lines like every area of ormel-bench.
#include "platform/api/gl_api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_clock.h"
#include "platform/virtual/virtual_backend.h"
#include "shell/window_framework.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFramesPerSecond = 60;
constexpr int kRunFrames = 320;  // per run, as the show area's runs
constexpr int kWarmUpFrames = 20;
constexpr int kClearColourAndDepth = 3;
constexpr int kFillTextureSize = 256;  // the size of every texture of the show
constexpr float kFillAlpha = 0.5f;

using Clock = std::chrono::steady_clock;

void line(const char* name, double value, const char* unit) { std::printf("%s %.6g %s\n", name, value, unit); }

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// A texture of the show's size with a pattern in every channel, so that
// nothing about it is cheaper to sample than a real one.
GLuint makeFillTexture() {
  std::vector<unsigned char> pixels(kFillTextureSize * kFillTextureSize * 4);
  for (int y = 0; y < kFillTextureSize; ++y)
    for (int x = 0; x < kFillTextureSize; ++x) {
      unsigned char* p = &pixels[(y * kFillTextureSize + x) * 4];
      p[0] = static_cast<unsigned char>(x);
      p[1] = static_cast<unsigned char>(y);
      p[2] = static_cast<unsigned char>(x ^ y);
      p[3] = 255;
    }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kFillTextureSize, kFillTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
  return texture;
}

// One quad over the whole viewport, textured and blended by its alpha.
void drawFill(GLuint texture) {
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, kFillAlpha);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(-1.0f, -1.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(1.0f, -1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
}

}  // namespace

int main() {
  platform::VirtualBackend vb;
  vb.setFrameRate(kFramesPerSecond);
  vb.setWindowSize(kWidth, kHeight);
  double firstFrame = -1.0;
  std::vector<double> frameMs;
  frameMs.reserve(kRunFrames);
  Clock::time_point lastSwap;
  vb.setBeforeSwap([&] {
    glFinish();
    const Clock::time_point now = Clock::now();
    const int frame = vb.swapCount();
    if (frame == 0) firstFrame = millisecondsSinceSpawn();
    if (frame % kRunFrames >= kWarmUpFrames)
      frameMs.push_back(std::chrono::duration<double, std::milli>(now - lastSwap).count());
    lastSwap = now;
  });
  platform::setBackend(&vb);
  if (!openWindow("zarntest", kWidth, kHeight, 32, true)) {
    line("baseline_failed_status", 1, "status");
    return 1;
  }
  float time = 0.0f, delta = 0.0f;
  for (int frame = 0; frame < kRunFrames; ++frame) endFrame(&time, &delta, kClearColourAndDepth);
  const double empty = median(frameMs);
  // The memory figure is the empty window's: the fill run's texture is not
  // part of what every show costs.
  const double peakRss = peakResidentMiB();
  frameMs.clear();

  const GLuint texture = makeFillTexture();
  for (int frame = 0; frame < kRunFrames; ++frame) {
    drawFill(texture);
    endFrame(&time, &delta, kClearColourAndDepth);
  }
  const double fill = median(frameMs);
  glDeleteTextures(1, &texture);
  closeWindow();
  platform::setBackend(nullptr);

  line("baseline_exec_to_first_frame", firstFrame, "ms");
  line("baseline_peak_rss", peakRss, "MiB");
  line("baseline_frame_empty_median", empty, "ms");
  line("frame_fill_median", fill, "ms");
  return 0;
}
