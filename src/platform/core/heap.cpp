#include "platform/api/heap.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

#if defined(__GLIBC__)
namespace {
// glibc's own starting threshold.
constexpr int kStartUpLargeBlockBytes = 128 * 1024;
// Above the driver's per-frame buffers (up to 520 KiB) and a 640 x 480 RGB
// frame, below its 2.5 MiB attribute-stack levels.
constexpr int kFrameLargeBlockBytes = 1024 * 1024;
// Above what a frame frees at the heap's top and takes again.
constexpr int kFrameHeapTopBytes = 8 * 1024 * 1024;
}  // namespace
#endif

void keepLargeBlocksApart() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kStartUpLargeBlockBytes);
#endif
}

void reuseLargeBlocks() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kFrameLargeBlockBytes);
  mallopt(M_TRIM_THRESHOLD, kFrameHeapTopBytes);
#endif
}

void returnFreeHeapMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace platform
