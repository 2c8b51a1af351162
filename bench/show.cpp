// The whole show as a viewer gets it, on the virtual backend at 640 x 480
// with a 60 fps fixed-step clock and the real music player (silent: the
// dummy sound output unless another is set):
// - start-up: the texture library, the seven effect inits, and the rest
//   (window and GL context, extensions, music player with its 0.1 s start
//   wait), up to the first frame;
// - frame times: 320 empty frames (nothing selected: clear and swap), then
//   each effect held by its number key for 320 frames; the first 20 of
//   every run are left out, the median and 95th percentile of the other
//   300 are reported. A frame's time runs from one swap to the next, with
//   the rasteriser let finish before each swap, so it is the whole cost
//   of the frame;
// - the peak resident memory of the process that ran the show.
// The timeline is held off (the position never names an effect), so what
// is drawn depends only on the key script.
//
// The show runs once per process, and other areas build effects of their
// own in this one, so the area runs the show in a fresh copy of the
// benchmark, marked by an environment variable.
#include "platform/gl_api.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench.h"
#include "shell/frame_grab.h"
#include "shell/window_framework.h"

extern char** environ;

namespace {

constexpr const char* kChildMark = "ORMEL_BENCH_SHOW_RUN";
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFramesPerSecond = 60;
constexpr int kRunFrames = 320;  // frames per effect, and empty ones first
constexpr int kWarmUpFrames = 20;
constexpr int kEffects = 7;
// A position the timeline does nothing at.
constexpr int kNoTimelinePosition = 1;

// By effect index.
constexpr const char* kEffectNames[kEffects] = {"lake",         "loose_lines", "travelling_cubes", "past_memories",
                                                "shadecluster", "motions",     "end_of_intro"};

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t rank = static_cast<std::size_t>(fraction * static_cast<double>(values.size()) + 0.999999);
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void runShowHere(BenchOutput& out) {
  FrameGrabRequest request;
  request.width = kWidth;
  request.height = kHeight;
  request.framesPerSecond = kFramesPerSecond;
  const auto seconds = [](int frame) { return static_cast<double>(frame) / kFramesPerSecond; };
  for (int e = 0; e < kEffects; ++e) {
    request.keys.push_back({seconds(kRunFrames * (e + 1)), kVk1 + e, true});
    request.keys.push_back({seconds(kRunFrames * (e + 2)), kVk1 + e, false});
  }
  request.keys.push_back({seconds(kRunFrames * (kEffects + 1)), kVkEscape, true});

  // Samples by effect index + 1 (0: the empty frame).
  std::vector<std::vector<double>> frameMs(kEffects + 1);
  for (auto& samples : frameMs) samples.reserve(kRunFrames);
  Clock::time_point lastSwap;
  int lastEffect = -2;
  int runLength = 0;
  request.beforeSwap = [&](int frame, int effect) {
    glFinish();
    const Clock::time_point now = Clock::now();
    runLength = effect == lastEffect ? runLength + 1 : 0;
    lastEffect = effect;
    if (frame > 0 && runLength >= kWarmUpFrames && effect >= -1 && effect < kEffects)
      frameMs[effect + 1].push_back(milliseconds(now - lastSwap));
    lastSwap = now;
  };

  Clock::time_point steps[4];
  request.position = [] { return kNoTimelinePosition; };
  request.startupStep = [&steps](StartupStep step) { steps[static_cast<int>(step)] = Clock::now(); };

  int status = -1;
  const Clock::time_point start = Clock::now();
  grabFrames(request, &status);
  if (status != 0) {
    out.line("show_failed_status", status, "status");
    return;
  }

  const auto at = [&steps](StartupStep step) { return steps[static_cast<int>(step)]; };
  const double total = milliseconds(at(StartupStep::MusicStarted) - start);
  const double textures = milliseconds(at(StartupStep::TexturesBuilt) - at(StartupStep::WindowOpen));
  const double effects = milliseconds(at(StartupStep::EffectsReady) - at(StartupStep::TexturesBuilt));
  out.line("startup_texture_library", textures, "ms");
  out.line("startup_effect_inits", effects, "ms");
  out.line("startup_rest", total - textures - effects, "ms");
  out.line("startup_total", total, "ms");

  out.line("frame_empty_median", percentile(frameMs[0], 0.5), "ms");
  for (int e = 0; e < kEffects; ++e) {
    const std::string name = std::string("frame_") + kEffectNames[e];
    out.line((name + "_median").c_str(), percentile(frameMs[e + 1], 0.5), "ms");
    out.line((name + "_p95").c_str(), percentile(frameMs[e + 1], 0.95), "ms");
    out.line((name + "_count").c_str(), static_cast<double>(frameMs[e + 1].size()), "frames");
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  out.line("show_peak_rss", static_cast<double>(usage.ru_maxrss) / 1024.0, "MiB");
}

// Runs "this-program show" with the mark set and its output on ours.
void runShowInFreshProcess(BenchOutput& out) {
  std::vector<std::string> envStore;
  bool soundSet = false;
  for (char** e = environ; *e; ++e) {
    envStore.push_back(*e);
    soundSet = soundSet || std::strncmp(*e, "SDL_AUDIODRIVER=", 16) == 0;
  }
  envStore.push_back(std::string(kChildMark) + "=1");
  if (!soundSet) envStore.push_back("SDL_AUDIODRIVER=dummy");
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe", area[] = "show";
  char* argv[] = {self, area, nullptr};

  std::fflush(stdout);
  pid_t pid = -1;
  int status = 0;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0 || waitpid(pid, &status, 0) < 0 ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    out.line("show_failed_status", WIFEXITED(status) ? WEXITSTATUS(status) : -1, "status");
}

}  // namespace

ORMEL_BENCH(show) {
  if (std::getenv(kChildMark))
    runShowHere(out);
  else
    runShowInFreshProcess(out);
}
