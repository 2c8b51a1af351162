// The platform's looping sound buffers and the worker thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/virtual/virtual_sound_device.h"
#include "platform/api/thread.h"

namespace {

// In a ring of 100 bytes, 20 + 40 fits in one part, so the second pointer is null. 80 + 40 wraps:
// bytes 80 to 99 are the first part and 0 to 19 the second, which therefore starts 80 bytes lower.
TEST(VirtualSoundDeviceTest, LocksInOneOrTwoParts) {
  platform::VirtualSoundDevice dev(100);
  platform::SoundLock lock;
  ASSERT_TRUE(dev.lock(20, 40, &lock));
  EXPECT_EQ(lock.size[0], 40u);
  EXPECT_EQ(lock.part[1], nullptr);
  dev.unlock(lock);
  ASSERT_TRUE(dev.lock(80, 40, &lock));
  EXPECT_EQ(lock.size[0], 20u);
  EXPECT_EQ(lock.size[1], 20u);
  EXPECT_EQ(lock.part[1] + 80, lock.part[0]);
  dev.unlock(lock);
  EXPECT_FALSE(dev.lock(0, 101, &lock));
}

TEST(VirtualSoundDeviceTest, PlaysEveryByteInRingOrder) {
  std::vector<std::uint8_t> played;
  platform::VirtualSoundDevice dev(8, [&](const std::uint8_t* b, std::uint32_t n) { played.insert(played.end(), b, b + n); });
  platform::SoundLock lock;
  ASSERT_TRUE(dev.lock(0, 8, &lock));
  std::iota(lock.part[0], lock.part[0] + 8, 1);
  dev.unlock(lock);
  dev.advance(4);  // stopped: nothing plays
  EXPECT_TRUE(played.empty());
  // Offsets 6 and 7 hold the values 7 and 8, then the ring wraps. The cursor ends at (6 + 5) % 8 =
  // 3, while playedBytes counts all 5 bytes without wrapping.
  dev.setPosition(6);
  dev.play();
  dev.advance(5);
  EXPECT_EQ(played, (std::vector<std::uint8_t>{7, 8, 1, 2, 3}));
  EXPECT_EQ(dev.playCursor(), 3u);
  EXPECT_EQ(dev.playedBytes(), 5u);
  dev.advanceTo(0.0);  // already past
  EXPECT_EQ(dev.playedBytes(), 5u);
}

TEST(VirtualSoundDeviceTest, ClockMovesTheCursor) {
  double now = 10.0;
  // The clock lambda reads `now` by reference. Time counts from play(), so 10.5 means 0.5 s, or
  // 88,200 bytes at 176,400 per second.
  platform::VirtualSoundDevice dev(352800, {}, [&] { return now; });
  dev.play();
  EXPECT_EQ(dev.playCursor(), 0u);
  now = 10.5;
  EXPECT_EQ(dev.playCursor(), 88200u);
  now = 12.5;  // 2.5 s into a 2 s ring
  EXPECT_EQ(dev.playCursor(), 88200u);
  EXPECT_EQ(dev.playedBytes(), 441000u);
}

// join() comes before each read of `runs`, so the count is final when it is checked.
TEST(ThreadTest, RunsTheBodyAndJoins) {
  std::atomic<int> runs{0};
  platform::Thread t;
  t.start([&] { ++runs; });
  t.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_FALSE(t.running());
  t.start([&] { ++runs; });  // reusable
  t.join();
  EXPECT_EQ(runs.load(), 2);
}

}  // namespace
