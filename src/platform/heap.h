// heap.h: how the C runtime's heap treats large blocks.
//
//     platform::keepLargeBlocksApart();   // once, before start-up allocates
//
// The show builds its content in large temporary buffers (float images of
// a megabyte and more) and frees them once the pictures are on the GPU.
// glibc maps blocks of 128 KiB and more on their own, but after the first
// such block is freed it raises that threshold to the freed size, so later
// large blocks (the GL driver's among them) come from the main heap, are
// zeroed there page by page and stay resident. Fixing the threshold keeps
// every large block apart: freed, it goes straight back to the system, and
// one allocated zeroed costs memory only where it is written. Elsewhere
// (other runtimes) it does nothing.
#pragma once

namespace platform {

void keepLargeBlocksApart();

}  // namespace platform
