// thread.h: a worker thread at the highest priority the system grants.
//
//     platform::Thread worker;
//     worker.start([] { ... });      // runs at once
//     worker.join();                 // waits for the function to return
//     platform::sleepMilliseconds(20);
//
// The music streams from such a thread: it must be scheduled promptly so
// the sound buffer never runs dry. When raising the priority is refused
// (an unprivileged process), the thread runs at normal priority.
//
// A browser page has only its main thread (workers would need shared
// memory and special server headers): there threadsAvailable() is false,
// start runs the body to its end at once, and callers that loop forever
// on a thread (the music's streaming) do their work from the frame loop
// instead.
#pragma once

#include <functional>
#include <thread>

namespace platform {

class Thread {
 public:
  Thread() = default;
  ~Thread() { join(); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  void start(std::function<void()> body);
  void join();
  bool running() const { return thread_.joinable(); }

 private:
  std::thread thread_;
};

void sleepMilliseconds(int milliseconds);

// False where the process cannot run a second thread.
bool threadsAvailable();

}  // namespace platform
