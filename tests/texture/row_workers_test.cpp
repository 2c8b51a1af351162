/*
 * Checks that forEachRow() hands each row to the callback exactly once, and that
 * setRowWorkerCount() decides how many workers share the rows.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "texture/row_workers.h"

namespace {

// Restores the default worker count after each test.
class RowWorkers : public ::testing::Test {
 protected:
  void TearDown() override { setRowWorkerCount(0); }
};

}  // namespace

TEST_F(RowWorkers, EveryRowRunsExactlyOnceForAnyThreadCount) {
  for (int threads : {1, 2, 3, 7, 16, 0}) {
    setRowWorkerCount(threads);
    // Zero rows must cause no call at all, and 1, 4 or 5 rows are fewer than 7 or 16 workers.
    for (int rows : {0, 1, 4, 5, 255, 512}) {
      // Atomic because several threads may be adding at the same time.
      std::vector<std::atomic<int>> visits(rows);
      forEachRow(rows, [&](int y) { visits[y].fetch_add(1); });
      for (int y = 0; y < rows; ++y) {
        ASSERT_EQ(visits[y].load(), 1) << threads << " threads, row " << y << " of " << rows;
      }
    }
  }
}

TEST_F(RowWorkers, OneWorkerRunsOnTheCallingThreadInOrder) {
  setRowWorkerCount(1);
  EXPECT_EQ(rowWorkerCount(), 1);
  std::vector<int> order;
  const std::thread::id caller = std::this_thread::get_id();
  bool sameThread = true;
  forEachRow(40, [&](int y) {
    // No lock is needed, because with one worker no other thread touches order or sameThread.
    order.push_back(y);
    sameThread = sameThread && std::this_thread::get_id() == caller;
  });
  ASSERT_EQ(order.size(), 40u);
  for (int y = 0; y < 40; ++y) EXPECT_EQ(order[y], y);
  EXPECT_TRUE(sameThread);
}

TEST_F(RowWorkers, DefaultIsOnePerCore) {
  setRowWorkerCount(0);
  const unsigned cores = std::thread::hardware_concurrency();
  EXPECT_EQ(rowWorkerCount(), cores == 0 ? 1 : static_cast<int>(cores));
}
