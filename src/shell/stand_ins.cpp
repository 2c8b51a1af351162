/*
 * Turns elapsed counter ticks into an order step: start() stores the counter, position() divides
 * the difference by frequency and step length, and destroy() returns the answer to 0.
 */
#include "shell/stand_ins.h"

#include "platform/clock.h"

namespace {
constexpr double kSecondsPerOrderStep = 3.837;
}  // namespace

void MusicPlayer::create(const unsigned char* songBlock, void* window, bool preRender) {
  (void)songBlock;
  (void)window;
  (void)preRender;
}

void MusicPlayer::start() {
  startCount_ = platform::counter();
  started_ = true;
}

int MusicPlayer::position() {
  if (!started_) return 0;
  const double seconds = static_cast<double>(platform::counter() - startCount_) /
                         static_cast<double>(platform::counterFrequency());
  // Truncated: 10 s / 3.837 is 2.6, so step 2.
  return static_cast<int>(seconds / kSecondsPerOrderStep);
}

void MusicPlayer::destroy() { started_ = false; }
