// The soundtrack rendered offline, order steps 0 to 32, each time by a
// renderer of its own: with the voices in SIMD lanes on the CPU's best
// instruction set (the default where lanes are built), in lanes on SSE4.1
// and on plain SSE2, and with every voice on the scalar path, which builds
// without lanes use. How many times faster than real time each renders;
// for the default and the scalar path the allocations made while
// rendering; for the default also the synth's own load report ("synth:
// %f", percent of real time per block) and the speed-up over the scalar
// path. The renders take turns for kRounds rounds and each keeps its
// fastest: on a shared machine a burst of other work then slows one round
// of one path, not the only render of one path.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench.h"
#include "embedded_song.h"
#include "music/song_renderer.h"
#include "music/voice_lanes.h"
#include "platform/api/debug_output.h"

namespace {

constexpr std::uint32_t kOrderSteps = 33;
constexpr int kRounds = 3;

double gLoadSum = 0.0;
std::uint64_t gLoadLines = 0;

void collectLoad(const char* line) {
  gLoadSum += std::atof(line + 7);  // after "synth: "
  ++gLoadLines;
}

struct Run {
  double audioSeconds = 0.0;
  double renderSeconds = 0.0;
  std::uint64_t allocations = 0;
  double realtimeFactor() const { return audioSeconds / renderSeconds; }
};

// The faster render, with the allocations of the one that made more.
Run faster(const Run& a, const Run& b) {
  Run run = a.renderSeconds <= b.renderSeconds ? a : b;
  run.allocations = std::max(a.allocations, b.allocations);
  return run;
}

Run renderSong(bool lanes, LaneInstructions set = VoiceLanes::bestInstructions()) {
  Run run;
  SongRenderer renderer(embeddedSongData(), embeddedSongSize());
  if (!renderer.ok()) return run;
  renderer.synth().setLaneRendering(lanes);
  renderer.synth().setLaneInstructions(set);
  const std::uint32_t ticks = kOrderSteps * renderer.song().ticksPerStep;
  std::vector<std::int16_t> pcm(2 * static_cast<std::size_t>(renderer.samplesPerTick()));
  std::uint64_t frames = 0;

  const std::uint64_t allocationsBefore = allocationCount();
  const auto start = std::chrono::steady_clock::now();
  for (std::uint32_t t = 0; t < ticks; ++t) frames += static_cast<std::uint64_t>(renderer.renderTick(pcm.data()));
  const auto end = std::chrono::steady_clock::now();
  run.allocations = allocationCount() - allocationsBefore;
  run.renderSeconds = std::chrono::duration<double>(end - start).count();
  run.audioSeconds = static_cast<double>(frames) / 44100.0;
  return run;
}

}  // namespace

ORMEL_BENCH(music) {
  Run scalar, sse2, sse41, fast;
  for (int round = 0; round < kRounds; ++round) {
    const Run s = renderSong(false);
    const Run s2 = renderSong(true, LaneInstructions::Sse2);
    const Run s41 = renderSong(true, LaneInstructions::Sse41);
    platform::setDebugSink(collectLoad);
    const Run f = renderSong(true);
    platform::setDebugSink(nullptr);
    if (f.audioSeconds == 0.0) return;
    scalar = round ? faster(scalar, s) : s;
    sse2 = round ? faster(sse2, s2) : s2;
    sse41 = round ? faster(sse41, s41) : s41;
    fast = round ? faster(fast, f) : f;
  }

  out.line("music_song_seconds", fast.audioSeconds, "s");
  out.line("music_render_seconds", fast.renderSeconds, "s");
  out.line("music_realtime_factor", fast.realtimeFactor(), "x");
  out.line("music_scalar_realtime_factor", scalar.realtimeFactor(), "x");
  out.line("music_sse41_lanes_realtime_factor", sse41.realtimeFactor(), "x");
  out.line("music_sse2_lanes_realtime_factor", sse2.realtimeFactor(), "x");
  out.line("music_lane_speedup", fast.realtimeFactor() / scalar.realtimeFactor(), "x");
  out.line("music_synth_load_mean", gLoadLines ? gLoadSum / static_cast<double>(gLoadLines) : 0.0, "percent");
  out.line("music_render_allocations", static_cast<double>(fast.allocations), "count");
  out.line("music_scalar_render_allocations", static_cast<double>(scalar.allocations), "count");
}
