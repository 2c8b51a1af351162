#include "frame_writer.h"

#include <algorithm>

namespace {

constexpr int kMaxWorkers = 8;
// Enough frames in hand that a worker never waits for the next one while
// the show is still drawing.
constexpr int kSlotsPerWorker = 2;

}  // namespace

int FrameWriter::pngWorkers() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores / 2, 1, kMaxWorkers);
}

FrameWriter::FrameWriter(int workers, int slots, Write write) : write_(std::move(write)) {
  const int count = std::clamp(workers, 1, kMaxWorkers);
  slots_.resize(static_cast<std::size_t>(slots > 0 ? std::max(slots, count) : count * kSlotsPerWorker));
  for (int i = static_cast<int>(slots_.size()) - 1; i >= 0; --i) free_.push_back(i);
  queued_.reserve(slots_.size());
  for (int i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
}

FrameWriter::~FrameWriter() {
  std::string ignored;
  finish(&ignored);
}

bool FrameWriter::submit(const GrabbedFrame& frame) {
  std::unique_lock<std::mutex> lock(mutex_);
  slotFreed_.wait(lock, [this] { return !free_.empty() || !firstError_.empty(); });
  if (!firstError_.empty() || stopping_) return false;
  const int index = free_.back();
  free_.pop_back();
  Frame& slot = slots_[static_cast<std::size_t>(index)];
  slot.frame = frame.frame;
  slot.width = frame.width;
  slot.height = frame.height;
  // The slot's buffer keeps its size, so copying allocates only at first.
  slot.rgb.assign(frame.rgb.begin(), frame.rgb.end());
  queued_.push_back(index);
  frameQueued_.notify_one();
  return true;
}

void FrameWriter::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    frameQueued_.wait(lock, [this] { return !queued_.empty() || stopping_; });
    if (queued_.empty()) return;  // stopping, and nothing left to write
    const int index = queued_.front();
    queued_.erase(queued_.begin());
    // After a failure the capture is lost: what is still queued is dropped,
    // so that a pipe never gets a frame after a gap.
    if (firstError_.empty()) {
      const Frame& slot = slots_[static_cast<std::size_t>(index)];
      lock.unlock();
      std::string error;
      const bool written = write_(slot, &error);
      lock.lock();
      if (!written && firstError_.empty()) firstError_ = error;
    }
    free_.push_back(index);
    slotFreed_.notify_all();
  }
}

bool FrameWriter::finish(std::string* error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  frameQueued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  if (firstError_.empty()) return true;
  *error = firstError_;
  return false;
}
