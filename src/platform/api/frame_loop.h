// frame_loop.h: who calls the show's frames, one after another.
//
// On the desktop the frame loop is an ordinary loop: each frame ends with
// a buffer swap that waits for the display. A browser page must instead
// return to the browser after every frame and be called back for the
// next one, or the page would never show anything. The entry function
// hands its per-frame work to runFrameLoop and lets the platform decide:
//
//     int main() {
//       if (!startShow()) return 1;
//       return platform::runFrameLoop(frame, finish);
//     }
//
// frame fills in a report of what it drew and returns false when the show
// has ended; finish is then called once and gives the exit status. The
// desktop loop returns that status. The browser's returns at once, the
// frames follow from the browser's animation callbacks, and the page is
// told the show ended (and each frame's report) instead.
#pragma once

#include <cstdint>

namespace platform {

struct FrameReport {
  int effectIndex = -1;        // the effect the frame drew
  int position = 0;            // the order step of the music heard after it
  float time = 0.0f;           // the show's clock at its end, which the next frame draws at
  std::uint32_t ticksHeard = 0;  // the music's tick heard after it
};

using FrameFunction = bool (*)(FrameReport* report);
using FinishFunction = int (*)();

int runFrameLoop(FrameFunction frame, FinishFunction finish);

}  // namespace platform
