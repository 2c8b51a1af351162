// heap.h: how the C runtime's heap treats large blocks, phase by phase.
//
//     platform::keepLargeBlocksApart();   // once, before start-up allocates
//     ...build the content...
//     platform::reuseLargeBlocks();       // once, before the first frame
//     platform::returnFreeHeapMemory();   // whenever another effect begins
//
// Start-up builds its content in large temporary buffers (float images of
// a megabyte and more) and frees them as soon as the pictures are on the
// GPU. glibc maps blocks of 128 KiB and more on their own, but after the
// first such block is freed it raises that threshold to the freed size, so
// later large blocks (the GL driver's among them) come from the main heap,
// are zeroed there page by page and stay resident. Fixing the threshold
// keeps every large block of start-up apart: freed, it goes straight back
// to the system, and one allocated zeroed costs memory only where it is
// written.
//
// The frames then allocate and free the same large blocks every frame (the
// GL driver's vertex buffers of a few hundred KiB for immediate-mode
// draws, the grab buffers of a capture). Kept apart, each would be a map
// and an unmap per frame: page faults, zeroing, and a TLB flush on every
// core the driver's threads run on; so from the first frame on they are
// reused from the heap, and the heap keeps its free top instead of giving
// it back and taking it again within a frame. What one effect's frames
// leave free in the heap goes back to the system when the next effect
// begins, so that the memory of the effects does not add up.
//
// Elsewhere (other runtimes) these do nothing.
#pragma once

namespace platform {

// Every block of 128 KiB and more on its own mapping.
void keepLargeBlocksApart();
// Blocks below 1 MiB from the heap, which keeps up to 8 MiB free at its
// top. Larger ones stay apart: the driver's 2.5 MiB attribute-stack
// levels, allocated zeroed once per depth, would be written in full on
// reused heap memory, while mapped they cost only the pages touched.
void reuseLargeBlocks();
// Gives the heap's free pages back to the system.
void returnFreeHeapMemory();

}  // namespace platform
