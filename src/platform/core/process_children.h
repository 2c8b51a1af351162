// process_children.h: the children a process backend has running, so that
// an interruption can end them (process_posix.cpp, process_win32.cpp).
//
//     ChildList<pid_t> children;
//     children.add(pid);                      // once started
//     int running = children.forRunning(hasEnded, [](pid_t p) { kill(-p, SIGTERM); });
//     children.remove(pid);                   // once its end is seen, before it is reaped
//
// A child stays listed until its owner has seen it end and is about to reap
// it (or close its handle), and forRunning acts under the lock: a child is
// never reaped, and its id never reused, while it is being signalled.
#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

template <typename Handle>
class ChildList {
 public:
  void add(Handle child) {
    std::lock_guard<std::mutex> lock(mutex_);
    children_.push_back(child);
  }
  void remove(Handle child) {
    std::lock_guard<std::mutex> lock(mutex_);
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
  }
  // Calls act on every listed child that has not ended; returns how many
  // there were.
  template <typename HasEnded, typename Act>
  int forRunning(HasEnded hasEnded, Act act) {
    std::lock_guard<std::mutex> lock(mutex_);
    int running = 0;
    for (Handle child : children_) {
      if (hasEnded(child)) continue;
      ++running;
      act(child);
    }
    return running;
  }

 private:
  std::mutex mutex_;
  std::vector<Handle> children_;
};

}  // namespace platform
