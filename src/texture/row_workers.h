// row_workers.h: per-pixel loops spread over the machine's cores.
//
// Texture operators compute each output row from their parameters and
// their inputs only, so rows can run in any order on any thread. The
// operator reads its parameters first (main thread), then hands the rows
// to forEachRow, which returns when every row is done:
//
//     forEachRow(height, [&](int y) {
//       for (int x = 0; x < width; ++x) setPixel(x, y, shade(x, y));
//     });
//
// Every row is computed by the same code whichever thread runs it, so the
// image is byte for byte the one a serial loop would make. The worker
// threads are created once, at the first parallel loop, and wait between
// loops; one worker in all (or a one-core machine) runs rows inline.
// Called from the main thread only; a row function must not call
// forEachRow itself.
#pragma once

#include <type_traits>

// Runs rowFunction(y) for every y in 0 .. rows - 1 and waits for all.
template <typename RowFunction>
void forEachRow(int rows, RowFunction&& rowFunction);

// Number of threads that share the rows, the calling thread included.
// 0 selects one per core (the default); 1 runs every loop serially.
void setRowWorkerCount(int threads);
int rowWorkerCount();

// ---------------------------------------------------------------------------

namespace row_workers_detail {
using RowCall = void (*)(void* context, int y);
void run(int rows, RowCall call, void* context);
}  // namespace row_workers_detail

template <typename RowFunction>
void forEachRow(int rows, RowFunction&& rowFunction) {
  using Function = std::remove_reference_t<RowFunction>;
  row_workers_detail::run(
      rows, [](void* context, int y) { (*static_cast<Function*>(context))(y); },
      const_cast<void*>(static_cast<const void*>(&rowFunction)));
}
