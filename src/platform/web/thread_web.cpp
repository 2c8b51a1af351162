#include <emscripten.h>

#include "platform/api/thread.h"

namespace platform {

// One thread only: the body runs to its end on the caller's.
void Thread::start(std::function<void()> body) { body(); }

void Thread::join() {}

bool threadsAvailable() { return false; }

// The page cannot block; this waits by watching the clock.
void sleepMilliseconds(int milliseconds) {
  const double until = emscripten_get_now() + milliseconds;
  while (emscripten_get_now() < until) {
  }
}

}  // namespace platform
