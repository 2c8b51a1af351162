// The demo: no arguments, no files, no settings; the whole show is built in.
#include "platform/api/frame_loop.h"
#include "shell/main_loop.h"

namespace {

bool frame(platform::FrameReport* report) {
  const bool more = showFrame();
  report->effectIndex = drawnEffectIndex();
  report->position = currentPosition();
  report->time = currentTime();
  report->ticksHeard = currentTicksHeard();
  return more;
}

}  // namespace

int main() {
  if (!startShow()) return 1;
  return platform::runFrameLoop(frame, finishShow);
}
