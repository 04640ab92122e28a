#pragma once
// How the time of one piece of work grows with the size of its input. A reply or file four times larger
// must cost about four times as long; a cost that grows with the product of two of its sizes shows as a
// ratio near sixteen. Both sizes are measured side by side in one run, alternately, and each keeps its
// best time, so that a machine busy for a moment slows both alike rather than deciding the ratio.
// Single-threaded; the work runs on the calling thread.
#include <algorithm>
#include <chrono>
#include <limits>

namespace testing_support {

// The largest ratio of the larger input's time to the smaller one's that passes, for an input four times
// larger: linear work gives about 4, work that grows with a product about 16.
inline constexpr double kMaxGrowthFor4x = 8.0;

struct Growth {
  double small_seconds = 0;
  double large_seconds = 0;
  double Ratio() const { return small_seconds > 0 ? large_seconds / small_seconds : 0; }
};

// Runs `small` and `large` alternately `rounds` times and returns the best time of each.
template <typename Small, typename Large>
Growth MeasureGrowth(Small&& small, Large&& large, int rounds = 5) {
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](auto&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  Growth best{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  for (int round = 0; round < rounds; ++round) {
    best.small_seconds = std::min(best.small_seconds, seconds(small));
    best.large_seconds = std::min(best.large_seconds, seconds(large));
  }
  return best;
}

}  // namespace testing_support
