// child_run.h: benchmark runs in fresh processes, their figures read back.
//
//     ChildRun run = runChild(siblingProgram("ormel-bench-baseline"), {}, {}, out);
//     if (run.ok) rss = run.figures["baseline_peak_rss"];
//
// The child's "name value unit" lines are passed on to out as they are and
// kept by name, so that an area can set them against figures of its own.
// The child finds the moment it was started in kSpawnedAtVariable
// (monotonicMilliseconds() of the parent, just before the spawn), which
// lets it report the time from exec to its first frame.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench.h"
#include "bench_clock.h"

struct ChildRun {
  bool ok = false;      // started and exited with status 0
  int status = -1;      // the exit status, -1 when it did not exit
  double seconds = 0;   // from the spawn to its end
  std::map<std::string, double> figures;
};

// env entries ("NAME=value") are added to this process's environment;
// quiet sends the child's standard error to /dev/null.
ChildRun runChild(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, BenchOutput& out, bool quiet = false);

// The path of a program built beside this one.
std::string siblingProgram(const char* name);

// The baseline program's figures (baseline_peak_rss, baseline_exec_to_first_frame),
// run once per process on first use and printed then; empty when it failed.
const std::map<std::string, double>& baselineFigures(BenchOutput& out);
