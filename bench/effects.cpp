// The four immediate-mode effects, each drawn 300 times at 640 x 480 under
// the projection and camera the main loop gives it, in a real GL context on
// the virtual backend: the median and 90th-percentile time of the render
// call, that is the CPU side of a frame (the effect's own arithmetic and
// the driver taking its commands), and the C++ allocations made while
// drawing after the first 20 frames (in which the driver compiles its
// shader variants). The rasteriser is then let finish outside the timed
// part.
#include "platform/api/gl_api.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench.h"
#include "effects/loose_lines_effect.h"
#include "effects/motions_effect.h"
#include "effects/past_memories_effect.h"
#include "effects/shade_cluster_effect.h"
#include "engine/random_stream.h"
#include "platform/virtual/virtual_backend.h"
#include "platform/api/window.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 300;
constexpr int kWarmUpFrames = 20;
constexpr float kFrameStep = 1.0f / 60.0f;

class BenchContext {
 public:
  BenchContext() {
    platform::setBackend(&backend_);
    platform::WindowDesc desc;
    desc.title = "ormel-bench";
    desc.width = kWidth;
    desc.height = kHeight;
    ok_ = platform::registerWindowClass() && platform::createWindow(desc) &&
          platform::acquireDeviceContext() && platform::choosePixelFormat(desc.pixelFormat) &&
          platform::setPixelFormat() && platform::createGlContext() && platform::makeContextCurrent();
  }
  ~BenchContext() {
    platform::releaseContextCurrent();
    platform::deleteGlContext();
    platform::destroyWindow();
    platform::unregisterWindowClass();
    platform::setBackend(nullptr);
  }
  bool ok() const { return ok_; }

 private:
  platform::VirtualBackend backend_;
  bool ok_ = false;
};

// One 256 x 256 mid-grey texture in every slot: the size of the library's.
TextureHandles benchTextures() {
  static std::vector<unsigned char> pixels(256 * 256 * 4, 160);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  TextureHandles handles;
  for (GLuint& n : handles.names) n = name;
  return handles;
}

void perspective(double fovY, double zNear, double zFar) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(fovY, static_cast<double>(kWidth) / kHeight, zNear, zFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void orbitCamera(float t) {
  const float r = 50.0f + 10.0f * std::cos(0.82f * t);
  gluLookAt(r * std::cos(t), r * std::sin(t / 4.0f), r * std::sin(t), 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

struct Timing {
  double medianMs = 0.0, p90Ms = 0.0;
  std::uint64_t allocations = 0;
};

// setUp(t) places the view for the frame at time t, render(t) draws it.
template <typename SetUp, typename Render>
Timing measure(float startTime, SetUp setUp, Render render) {
  std::vector<double> ms;
  ms.reserve(kFrames);
  std::uint64_t allocations = 0;
  for (int n = 0; n < kFrames; ++n) {
    const float t = startTime + kFrameStep * static_cast<float>(n);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setUp(t);
    const std::uint64_t before = allocationCount();
    const auto start = std::chrono::steady_clock::now();
    render(t);
    const auto end = std::chrono::steady_clock::now();
    if (n >= kWarmUpFrames) allocations += allocationCount() - before;
    glFinish();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[kFrames / 2], ms[kFrames * 9 / 10], allocations};
}

void report(BenchOutput& out, const std::string& name, const Timing& timing) {
  out.line(("effects_" + name + "_frame_ms_median").c_str(), timing.medianMs, "ms");
  out.line(("effects_" + name + "_frame_ms_p90").c_str(), timing.p90Ms, "ms");
  out.line(("effects_" + name + "_frame_allocations").c_str(), static_cast<double>(timing.allocations), "count");
}

}  // namespace

ORMEL_BENCH(effects) {
  BenchContext context;
  if (!context.ok()) {
    out.line("effects_no_gl_context", 1, "flag");
    return;
  }
  glViewport(0, 0, kWidth, kHeight);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  const TextureHandles textures = benchTextures();
  randomSeed(2.0f);

  static LooseLinesEffect looseLines;
  looseLines.init(textures);
  report(out, "loose_lines", measure(
      10.0f,
      [](float) {
        perspective(80.0, 0.1, 100.0);
        gluLookAt(0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
      },
      [](float t) { looseLines.render(t, kFrameStep); }));

  static PastMemoriesEffect pastMemories;
  pastMemories.init(textures);
  report(out, "past_memories", measure(
      10.0f,
      [](float t) {
        perspective(60.0, 1.0, 100.0);
        orbitCamera(t);
      },
      [](float t) { pastMemories.render(t, kFrameStep); }));

  static MotionsEffect motions;
  motions.init(textures);
  motions.growth = 1.0f;
  report(out, "motions", measure(
      10.0f,
      [](float) {
        perspective(55.0, 1.0, 20.0);
        glTranslatef(0.0f, 0.0f, -3.0f);
      },
      [](float t) { motions.render(t, kFrameStep); }));

  // The shadecluster twice: right after a reset, when the frame is mostly
  // the scan of the grid, and with a cloud close to the density limit,
  // when it also sends about 10,000 billboards.
  static ShadeClusterEffect shadeCluster;
  shadeCluster.init(textures);
  auto clusterView = [](float t) {
    perspective(60.0, 1.0, 250.0);
    orbitCamera(t);
  };
  auto clusterFrame = [](float t) {
    shadeCluster.render(t, kFrameStep);
    if (shadeCluster.density > 2.0f) shadeCluster.reset();
  };
  report(out, "shadecluster_fresh", measure(10.0f, clusterView, clusterFrame));
  while (shadeCluster.density < 1.85f) {
    clusterView(10.0f);
    clusterFrame(10.0f);
    glFinish();
  }
  out.line("effects_shadecluster_dense_lit_cells", shadeCluster.litCount(), "count");
  report(out, "shadecluster_dense", measure(10.0f, clusterView, clusterFrame));
}
