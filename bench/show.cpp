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
// - the peak resident memory of the process that ran the show, and the
//   time from its exec to its first frame;
// - set against the baseline (the same window, cleared and swapped, in a
//   program of its own): the memory ratio, the start-up beyond the
//   baseline's, and each effect's median frame over the empty frame's.
// The timeline is held off (the position never names an effect), so what
// is drawn depends only on the key script.
//
// The show runs once per process, and other areas build effects of their
// own in this one, so the area runs the show in a fresh copy of the
// benchmark, marked by an environment variable.
#include "platform/api/gl_api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench.h"
#include "bench_clock.h"
#include "child_run.h"
#include "shell/frame_grab.h"
#include "shell/window_framework.h"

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
  double firstFrame = -1.0;
  request.beforeSwap = [&](int frame, int effect) {
    glFinish();
    const Clock::time_point now = Clock::now();
    if (frame == 0) firstFrame = millisecondsSinceSpawn();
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
  out.line("startup_exec_to_first_frame", firstFrame, "ms");

  out.line("frame_empty_median", percentile(frameMs[0], 0.5), "ms");
  for (int e = 0; e < kEffects; ++e) {
    const std::string name = std::string("frame_") + kEffectNames[e];
    out.line((name + "_median").c_str(), percentile(frameMs[e + 1], 0.5), "ms");
    out.line((name + "_p95").c_str(), percentile(frameMs[e + 1], 0.95), "ms");
    out.line((name + "_count").c_str(), static_cast<double>(frameMs[e + 1].size()), "frames");
  }

  out.line("show_peak_rss", peakResidentMiB(), "MiB");
}

// Runs "this-program show" with the mark set and its output on ours, then
// sets its figures against the baseline's and its own empty frame.
void runShowInFreshProcess(BenchOutput& out) {
  const std::map<std::string, double>& baseline = baselineFigures(out);
  std::vector<std::string> env = {std::string(kChildMark) + "=1"};
  if (!std::getenv("SDL_AUDIODRIVER")) env.push_back("SDL_AUDIODRIVER=dummy");
  ChildRun run = runChild("/proc/self/exe", {"show"}, env, out);
  if (!run.ok) {
    out.line("show_failed_status", run.status, "status");
    return;
  }
  const double empty = run.figures["frame_empty_median"];
  for (const char* effect : kEffectNames) {
    const std::string name = std::string("frame_") + effect;
    if (empty > 0.0) out.line((name + "_to_empty").c_str(), run.figures[name + "_median"] / empty, "x");
  }
  if (baseline.empty()) return;
  const double fill = baseline.at("frame_fill_median");
  for (const char* effect : kEffectNames) {
    const std::string name = std::string("frame_") + effect;
    if (fill > 0.0) out.line((name + "_to_fill").c_str(), run.figures[name + "_median"] / fill, "x");
  }
  out.line("show_peak_rss_ratio", run.figures["show_peak_rss"] / baseline.at("baseline_peak_rss"), "x");
  out.line("startup_over_baseline_ms",
           run.figures["startup_exec_to_first_frame"] - baseline.at("baseline_exec_to_first_frame"), "ms");
}

}  // namespace

ORMEL_BENCH(show) {
  if (std::getenv(kChildMark))
    runShowHere(out);
  else
    runShowInFreshProcess(out);
}
