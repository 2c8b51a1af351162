/*
 * Runs a body on a std::thread at the highest round-robin priority the system grants, and provides
 * a plain sleep.
 */
#include <pthread.h>
#include <sched.h>

#include <chrono>

#include "platform/api/thread.h"

namespace platform {

void Thread::start(std::function<void()> body) {
  // Assigning over a still joinable std::thread would terminate the process, so the previous body
  // finishes first.
  join();
  thread_ = std::thread(std::move(body));
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_RR);
  // Real-time scheduling needs privileges; without them nothing changes.
  pthread_setschedparam(thread_.native_handle(), SCHED_RR, &param);
}

void Thread::join() {
  if (thread_.joinable()) thread_.join();
}

bool threadsAvailable() { return true; }

void sleepMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
