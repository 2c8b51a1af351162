// The soundtrack rendered offline, order steps 0 to 32, on this thread:
// how many times faster than real time, the synth's own load report
// ("synth: %f", percent of real time per block) and the allocations made
// while rendering.
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench.h"
#include "embedded_song.h"
#include "music/song_renderer.h"
#include "platform/debug_output.h"

namespace {

constexpr std::uint32_t kOrderSteps = 33;

double gLoadSum = 0.0;
std::uint64_t gLoadLines = 0;

void collectLoad(const char* line) {
  gLoadSum += std::atof(line + 7);  // after "synth: "
  ++gLoadLines;
}

}  // namespace

ORMEL_BENCH(music) {
  SongRenderer renderer(embeddedSongData(), embeddedSongSize());
  if (!renderer.ok()) return;
  const std::uint32_t ticks = kOrderSteps * renderer.song().ticksPerStep;
  std::vector<std::int16_t> pcm(2 * static_cast<std::size_t>(renderer.samplesPerTick()));
  std::uint64_t frames = 0;

  platform::setDebugSink(collectLoad);
  const std::uint64_t allocationsBefore = allocationCount();
  const auto start = std::chrono::steady_clock::now();
  for (std::uint32_t t = 0; t < ticks; ++t) frames += static_cast<std::uint64_t>(renderer.renderTick(pcm.data()));
  const auto end = std::chrono::steady_clock::now();
  const std::uint64_t allocations = allocationCount() - allocationsBefore;
  platform::setDebugSink(nullptr);

  const double seconds = std::chrono::duration<double>(end - start).count();
  const double audio = static_cast<double>(frames) / 44100.0;
  out.line("music_song_seconds", audio, "s");
  out.line("music_render_seconds", seconds, "s");
  out.line("music_realtime_factor", audio / seconds, "x");
  out.line("music_synth_load_mean", gLoadLines ? gLoadSum / static_cast<double>(gLoadLines) : 0.0, "percent");
  out.line("music_render_allocations", static_cast<double>(allocations), "count");
}
