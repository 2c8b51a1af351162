/*
 * Measures on CLOCK_MONOTONIC, so a child can subtract the start time its parent left in the
 * environment from its own reading.
 */
#include "bench_clock.h"

#include <sys/resource.h>
#include <time.h>

#include <cstdlib>

double monotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double millisecondsSinceSpawn() {
  const char* at = std::getenv(kSpawnedAtVariable);
  if (at == nullptr) return -1.0;
  return monotonicMilliseconds() - std::strtod(at, nullptr);
}

double peakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB: 204800 becomes 200 MiB.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
