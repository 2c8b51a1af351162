// ormel-bench-baseline: the least any show could cost on this machine. It
// opens the show's window the way the show does (the window framework on
// the virtual backend, 640 x 480) and then only clears and swaps, so that
// ormel-bench can set the show's memory and start-up against it. Prints
// "name value unit" lines like every area of ormel-bench.
#include "platform/api/gl_api.h"

#include <cstdio>

#include "bench_clock.h"
#include "platform/virtual/virtual_backend.h"
#include "shell/window_framework.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFramesPerSecond = 60;
constexpr int kFrames = 320;  // as many as the show's run of empty frames
constexpr int kClearColourAndDepth = 3;

void line(const char* name, double value, const char* unit) { std::printf("%s %.6g %s\n", name, value, unit); }

}  // namespace

int main() {
  platform::VirtualBackend vb;
  vb.setFrameRate(kFramesPerSecond);
  vb.setWindowSize(kWidth, kHeight);
  double firstFrame = -1.0;
  vb.setBeforeSwap([&] {
    if (vb.swapCount() != 0) return;
    glFinish();
    firstFrame = millisecondsSinceSpawn();
  });
  platform::setBackend(&vb);
  if (!openWindow("zarntest", kWidth, kHeight, 32, true)) {
    line("baseline_failed_status", 1, "status");
    return 1;
  }
  float time = 0.0f, delta = 0.0f;
  for (int frame = 0; frame < kFrames; ++frame) endFrame(&time, &delta, kClearColourAndDepth);
  closeWindow();
  platform::setBackend(nullptr);

  line("baseline_exec_to_first_frame", firstFrame, "ms");
  line("baseline_peak_rss", peakResidentMiB(), "MiB");
  return 0;
}
