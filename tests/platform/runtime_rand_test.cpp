// The runtime rand's sequence per thread, and the swap that lets work done
// on the main thread (the browser's music) keep a fresh thread's sequence.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/api/runtime_rand.h"

namespace {

std::vector<int> draws(int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(platform::runtimeRand());
  return out;
}

TEST(RuntimeRand, SwappedInStateGivesAFreshThreadsSequenceAndLeavesTheCallersAlone) {
  // The runtime's own first values from seed 1.
  std::vector<int> fresh;
  std::thread([&] { fresh = draws(4); }).join();
  EXPECT_EQ(fresh, (std::vector<int>{41, 18467, 6334, 26500}));

  platform::runtimeSrand(77);
  const std::vector<int> callerFirst = draws(2);
  platform::runtimeSrand(77);
  draws(1);

  std::uint32_t other = platform::kRuntimeRandFirstState;
  other = platform::exchangeRuntimeRandState(other);
  const std::vector<int> firstPiece = draws(2);
  other = platform::exchangeRuntimeRandState(other);
  EXPECT_EQ(platform::runtimeRand(), callerFirst[1]);  // the caller goes on where it was

  other = platform::exchangeRuntimeRandState(other);
  const std::vector<int> secondPiece = draws(2);
  platform::exchangeRuntimeRandState(other);
  EXPECT_EQ((std::vector<int>{firstPiece[0], firstPiece[1], secondPiece[0], secondPiece[1]}), fresh);
}

}  // namespace
