// The trivial program's figures: the show's window opened, cleared and
// swapped in a fresh process of its own (bench/baseline/), the yardstick
// for the show's memory and start-up.
#include "bench.h"
#include "child_run.h"

const std::map<std::string, double>& baselineFigures(BenchOutput& out) {
  static const std::map<std::string, double> figures = [&out] {
    const ChildRun run = runChild(siblingProgram("ormel-bench-baseline"), {}, {"SDL_AUDIODRIVER=dummy"}, out);
    if (!run.ok) out.line("baseline_failed_status", run.status, "status");
    return run.ok ? run.figures : std::map<std::string, double>{};
  }();
  return figures;
}

ORMEL_BENCH(baseline) { baselineFigures(out); }
