#include "texture/row_workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/api/thread.h"

namespace {

// Rows are claimed a few at a time: enough to keep the claim counter cold,
// few enough that the last thread does not finish long after the others.
constexpr int kRowsPerClaim = 4;

int threadsPerCore() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

// A fixed set of threads that sleep between loops. One loop at a time:
// the caller publishes it, joins in, and waits until every worker has
// left it before the job (which lives on the caller's stack) goes away.
class RowWorkerPool {
 public:
  explicit RowWorkerPool(int threads) {
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { workerLoop(); });
  }

  ~RowWorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  RowWorkerPool(const RowWorkerPool&) = delete;
  RowWorkerPool& operator=(const RowWorkerPool&) = delete;

  void run(int rows, row_workers_detail::RowCall call, void* context) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = Job{rows, call, context};
      nextRow_.store(0, std::memory_order_relaxed);
      busyWorkers_ = static_cast<int>(workers_.size());
      ++generation_;
    }
    wake_.notify_all();
    work();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busyWorkers_ == 0; });
  }

 private:
  struct Job {
    int rows = 0;
    row_workers_detail::RowCall call = nullptr;
    void* context = nullptr;
  };

  void workerLoop() {
    unsigned seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
      }
      work();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        --busyWorkers_;
      }
      done_.notify_one();
    }
  }

  void work() {
    for (;;) {
      const int first = nextRow_.fetch_add(kRowsPerClaim, std::memory_order_relaxed);
      if (first >= job_.rows) return;
      const int last = std::min(first + kRowsPerClaim, job_.rows);
      for (int y = first; y < last; ++y) job_.call(job_.context, y);
    }
  }

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Job job_;
  std::atomic<int> nextRow_{0};
  unsigned generation_ = 0;
  int busyWorkers_ = 0;
  bool stopping_ = false;
};

int gRequestedThreads = 0;

// Where the platform has one thread only (a browser page), every loop runs
// on it; the pictures are the same by design.
int resolvedThreads() {
  if (!platform::threadsAvailable()) return 1;
  return gRequestedThreads > 0 ? gRequestedThreads : threadsPerCore();
}

// Holds the pool for the current thread count; replaced only when the
// count changes, so ordinary loops never create threads.
struct PoolSlot {
  std::unique_ptr<RowWorkerPool> pool;
  int threads = 0;
};

PoolSlot& poolSlot() {
  static PoolSlot slot;
  return slot;
}

}  // namespace

void setRowWorkerCount(int threads) { gRequestedThreads = std::max(threads, 0); }

int rowWorkerCount() { return resolvedThreads(); }

namespace row_workers_detail {

void run(int rows, RowCall call, void* context) {
  const int threads = resolvedThreads();
  if (threads <= 1 || rows <= kRowsPerClaim) {
    for (int y = 0; y < rows; ++y) call(context, y);
    return;
  }
  PoolSlot& slot = poolSlot();
  if (slot.threads != threads) {
    slot.pool.reset();
    slot.pool = std::make_unique<RowWorkerPool>(threads);
    slot.threads = threads;
  }
  slot.pool->run(rows, call, context);
}

}  // namespace row_workers_detail
