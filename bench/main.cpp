// ormel-bench [AREA...]: runs the measured areas and prints their figures.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "bench.h"

namespace {

std::atomic<std::uint64_t> gAllocations{0};

std::map<std::string, BenchArea>& areas() {
  static std::map<std::string, BenchArea> all;
  return all;
}

void* countedAllocation(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

// Every allocation is counted, to show that rendering allocates nothing.
// All plain forms are replaced together, so that whatever form a library
// allocates with, the matching release goes to the same heap.

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++gAllocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  ++gAllocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

std::uint64_t allocationCount() { return gAllocations.load(); }

BenchRegistration::BenchRegistration(const char* name, BenchArea area) { areas()[name] = area; }

void BenchOutput::line(const char* name, double value, const char* unit) {
  std::printf("%s %.6g %s\n", name, value, unit);
  std::fflush(stdout);
}

int main(int argc, char** argv) {
  BenchOutput out;
  for (int i = 1; i < argc; ++i) {
    if (!areas().count(argv[i])) {
      std::fprintf(stderr, "ormel-bench: no area %s; areas:", argv[i]);
      for (const auto& [name, area] : areas()) std::fprintf(stderr, " %s", name.c_str());
      std::fputc('\n', stderr);
      return 2;
    }
  }
  for (const auto& [name, area] : areas()) {
    bool wanted = argc == 1;
    for (int i = 1; i < argc; ++i) wanted = wanted || name == argv[i];
    if (wanted) area(out);
  }
  return 0;
}
