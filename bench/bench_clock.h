// bench_clock.h: what a benchmark process can tell about itself: the time
// since its parent started it and its peak resident memory. Shared by
// ormel-bench and the baseline program, which runs no show code.
//
//     printf("startup_exec_to_first_frame %.6g ms\n", millisecondsSinceSpawn());
#pragma once

// Set by the parent to its monotonicMilliseconds() just before the spawn.
constexpr const char* kSpawnedAtVariable = "ORMEL_BENCH_SPAWNED_AT";

// CLOCK_MONOTONIC, the same clock in every process of the machine.
double monotonicMilliseconds();

// Milliseconds since the parent spawned this process, or -1 when no
// parent said when.
double millisecondsSinceSpawn();

// The peak resident memory of this process so far.
double peakResidentMiB();
