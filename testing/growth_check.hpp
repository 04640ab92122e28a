#pragma once
// How the time of one piece of work grows with the size of its input. A reply or file four times larger
// must cost about four times as long; a cost that grows with the product of two of its sizes shows as a
// ratio near sixteen. Call from one thread; the work may run on the process's other threads too (a
// client's io thread, a test peer), as long as it ends before it returns.
//
// A ratio of two times judges the work only when both times are the work's:
// - What is timed is the CPU time of the whole process, every thread's: the work done, wherever it runs,
//   and not the time spent waiting for a CPU. On a machine busy with other programs a thread may wait
//   longer for the CPU than it computes, and a wall-clock time would judge the machine's load.
// - Both sizes' blocks come from memory the allocator keeps (KeepFreedMemory). glibc's malloc maps a
//   block afresh once it passes a threshold that moves with what was freed before, and unmaps it when it
//   is freed: the larger input's buffers would be new pages on every run, each faulted in on its first
//   touch, while the smaller's reuse the heap. A refusal that only scans a reply then cost the larger
//   size eighty times the smaller's time, nearly all of it page faults.
//   AddressSanitizer's allocator instead holds freed blocks back (its quarantine) and recycles the oldest
//   when it is full, so that a sample would pay for recycling what earlier samples and tests freed: the
//   quarantine is emptied before each sample.
// - Each size runs once before anything is timed. What a first run pays once (touching the input's and
//   the code's pages for the first time, the allocator taking memory from the system, tables built on
//   first use) would otherwise fall on whichever size runs first.
// - A sample repeats the work until the smaller size's sample takes twice kMinSampleSeconds, the
//   larger's the same number of times. A piece of work of a fraction of a millisecond (a reply refused
//   at its first look) would otherwise be judged by the clock's resolution and a few page faults.
// - The sizes alternate, each round in the other order, and each keeps its best sample, so that what
//   disturbs a sample now and then (other programs sharing the caches, a page fault storm) slows both
//   alike rather than deciding the ratio.
#include <algorithm>
#include <limits>

#include <malloc.h>
#include <time.h>

namespace testing_support {

// The largest ratio of the larger input's time to the smaller one's that passes, for an input four times
// larger: linear work gives about 4, work that grows with a product about 16.
inline constexpr double kMaxGrowthFor4x = 8.0;

// The shortest sample that is judged: long against the CPU clock's resolution (the other threads' time is
// brought up to date at the scheduler's tick, a few milliseconds), a page fault (microseconds) and what
// one run pays now and then (an allocator giving memory back).
inline constexpr double kMinSampleSeconds = 0.02;
// Most repetitions of the work per sample; work that stays below the floor even so costs nothing that
// could grow.
inline constexpr int kMaxRepeats = 1 << 14;

// The CPU time the process's threads have used so far.
inline double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Makes glibc's malloc keep freed memory for the blocks that follow: no block up to 32 MiB (the most the
// threshold may be) is mapped on its own, and the heap is not given back when its top is freed. Lasts for
// the process. The sanitizers' allocator takes no notice (see EmptyQuarantine).
inline void KeepFreedMemory() {
  static const bool kept = mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024) == 1 && mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;
  (void)kept;
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_purge_allocator();
#endif

// Before a sample: under AddressSanitizer, recycles the blocks its quarantine holds and gives the memory
// back, so that the sample starts from the same state whatever ran before it.
inline void EmptyQuarantine() {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_purge_allocator();
#endif
}

struct Growth {
  double small_seconds = 0;  // best sample of the smaller size
  double large_seconds = 0;  // best sample of the larger size
  int repeats = 1;           // runs of the work per sample

  // A sample under the floor counts as the floor: noise below it decides no ratio.
  double Ratio() const {
    return std::max(large_seconds, kMinSampleSeconds) / std::max(small_seconds, kMinSampleSeconds);
  }
};

// Runs `small` and `large` once each, then alternately `rounds` times in samples of as many runs as make
// the smaller's sample last twice kMinSampleSeconds, and returns the best sample of each.
template <typename Small, typename Large>
Growth MeasureGrowth(Small&& small, Large&& large, int rounds = 5) {
  KeepFreedMemory();
  Growth growth;
  const auto sample = [&growth](auto&& work) {
    EmptyQuarantine();
    const double start = ProcessCpuSeconds();
    for (int i = 0; i < growth.repeats; ++i) work();
    return ProcessCpuSeconds() - start;
  };
  // The first runs, untimed as samples; the smaller's time tells how many runs a sample needs.
  double seconds = sample(small);
  sample(large);
  while (seconds < 2 * kMinSampleSeconds && growth.repeats < kMaxRepeats) {
    // Aim well past the floor at once (one run's time varies), rather than doubling through short samples.
    const double wanted = 3 * kMinSampleSeconds / std::max(seconds, 1e-6);
    growth.repeats = static_cast<int>(std::min<double>(kMaxRepeats, growth.repeats * std::max(2.0, wanted)));
    seconds = sample(small);
  }
  growth.small_seconds = growth.large_seconds = std::numeric_limits<double>::infinity();
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      growth.small_seconds = std::min(growth.small_seconds, sample(small));
      growth.large_seconds = std::min(growth.large_seconds, sample(large));
    } else {
      growth.large_seconds = std::min(growth.large_seconds, sample(large));
      growth.small_seconds = std::min(growth.small_seconds, sample(small));
    }
  }
  return growth;
}

}  // namespace testing_support
