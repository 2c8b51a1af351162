#include "platform/api/frame_loop.h"

namespace platform {

// The swap at the end of each frame paces the loop.
int runFrameLoop(FrameFunction frame, FinishFunction finish) {
  FrameReport report;
  while (frame(&report)) {
  }
  return finish();
}

}  // namespace platform
