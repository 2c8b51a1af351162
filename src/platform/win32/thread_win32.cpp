#include <windows.h>

#include "platform/api/thread.h"

namespace platform {

// The thread raises itself before it runs the body, so not one pass of the
// body runs at normal priority.
void Thread::start(std::function<void()> body) {
  join();
  thread_ = std::thread([body = std::move(body)] {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    body();
  });
}

void Thread::join() {
  if (thread_.joinable()) thread_.join();
}

bool threadsAvailable() { return true; }

void sleepMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace platform
