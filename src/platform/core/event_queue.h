// event_queue.h: the events a backend has been handed, until pollEvent
// takes them.
//
//     platform::EventQueue queue;
//     queue.push({platform::EventType::KeyDown, '7'});   // in a window procedure
//     platform::Event event;
//     while (queue.pop(&event)) ...                      // in pollEvent
//
// For backends whose window system hands events to a callback (a window
// procedure, a page's key listeners) instead of a queue of its own. A fixed
// ring: the queue is drained every frame, so it fills up only when a flood
// of keys arrives between two drains, and then the oldest events stay.
#pragma once

#include "platform/api/input.h"

namespace platform {

class EventQueue {
 public:
  static constexpr int kCapacity = 64;

  void push(const Event& event) {
    if (count_ == kCapacity) return;
    events_[(head_ + count_) % kCapacity] = event;
    ++count_;
  }

  bool pop(Event* event) {
    if (count_ == 0) return false;
    *event = events_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return true;
  }

  void clear() {
    head_ = 0;
    count_ = 0;
  }

 private:
  Event events_[kCapacity];
  int head_ = 0;
  int count_ = 0;
};

}  // namespace platform
