// bench.h: the measured areas of ormel-bench.
//
//     ORMEL_BENCH(music) {
//       out.line("music_realtime_factor", 160.2, "x");
//     }
//
// `ormel-bench` runs every area in name order, `ormel-bench music` only the
// named ones. Each line is "name value unit", easy to diff and to grep.
// allocationCount() counts every operator new of the process, so an area
// can show that a loop allocates nothing.
#pragma once

#include <cstdint>

struct BenchOutput {
  void line(const char* name, double value, const char* unit);
};

using BenchArea = void (*)(BenchOutput& out);

struct BenchRegistration {
  BenchRegistration(const char* name, BenchArea area);
};

std::uint64_t allocationCount();

#define ORMEL_BENCH(name)                                            \
  static void bench_##name(BenchOutput& out);                        \
  static const BenchRegistration bench_registration_##name(#name, bench_##name); \
  static void bench_##name(BenchOutput& out)
