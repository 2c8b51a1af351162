// The heap's phases as the C runtime sees them (glibc only): during
// start-up every large block has a mapping of its own; in the frames the
// driver's per-frame buffers and a capture's frames come from the heap,
// larger blocks stay apart; and free heap pages go back to the system on
// request. The sanitizers' allocators replace the runtime's, so there the
// cases are skipped.
#include "platform/api/heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#endif

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)

constexpr std::size_t kKiB = 1024;

// Blocks the runtime holds on mappings of their own.
std::size_t mappedBlocks() { return mallinfo2().hblks; }

// Whether a block of this size, while allocated, has a mapping of its own.
bool mappedApart(std::size_t bytes) {
  const std::size_t before = mappedBlocks();
  // Volatile, so that the compiler keeps the allocation.
  void* volatile block = std::malloc(bytes);
  const bool apart = mappedBlocks() == before + 1;
  std::free(block);
  return apart;
}

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(Heap, LargeBlocksAreApartDuringStartUpAndReusedInTheFrames) {
  struct Case {
    std::size_t bytes;
    bool apartAtStartUp;
    bool apartInFrames;
  };
  const Case cases[] = {
      {64 * kKiB, false, false},    // small: the heap throughout
      {256 * kKiB, true, false},    // a texture's storage, a vertex buffer
      {900 * kKiB, true, false},    // a 640 x 480 RGB frame
      {2560 * kKiB, true, true},    // the driver's attribute-stack level
  };
  platform::keepLargeBlocksApart();
  for (const Case& c : cases) EXPECT_EQ(mappedApart(c.bytes), c.apartAtStartUp) << c.bytes;
  platform::reuseLargeBlocks();
  for (const Case& c : cases) EXPECT_EQ(mappedApart(c.bytes), c.apartInFrames) << c.bytes;
}

TEST(Heap, FreePagesInsideTheHeapGoBackOnRequest) {
  platform::reuseLargeBlocks();
  constexpr std::size_t kBlock = 512 * kKiB;
  constexpr int kBlocks = 16;  // 8 MiB, written so that it is resident
  std::vector<void*> blocks;
  for (int i = 0; i < kBlocks; ++i) {
    blocks.push_back(std::malloc(kBlock));
    std::memset(blocks.back(), 1, kBlock);
  }
  // A block after them keeps the heap's top from shrinking on its own.
  std::unique_ptr<char[]> keep(new char[64 * kKiB]);
  for (void* block : blocks) std::free(block);
  const long before = residentKiB();
  platform::returnFreeHeapMemory();
  EXPECT_GT(before - residentKiB(), static_cast<long>(kBlocks * kBlock / kKiB / 2));
}

#else

TEST(Heap, LargeBlocksAreApartDuringStartUpAndReusedInTheFrames) {
  GTEST_SKIP() << "glibc's own allocator only";
}

#endif

}  // namespace
