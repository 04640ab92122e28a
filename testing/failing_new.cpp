/*
 * Replaces the global operator new and delete, and aligned_alloc, so that tests can make chosen
 * allocations fail and can measure live bytes. Each new goes through Allocate, which checks in
 * order the thread's own countdown, the size cap and the process-wide countdown, and only then
 * calls malloc and adds the block's usable size to the live total and its peak. Release subtracts
 * that same usable size before free, so the totals match block for block. Checks other than the
 * thread's own countdown apply only while counting is on, through an Armed on the thread or
 * ArmEveryThread.
 */
#include "testing/failing_new.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace failing_new {

namespace {

thread_local std::size_t countdown = 0;
thread_local bool armed = false;
thread_local bool failed = false;
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> anywhere_countdown{0};
std::atomic<std::size_t> anywhere_start{0};
std::atomic<std::size_t> largest{0};
std::atomic<bool> anywhere_failed{false};
std::atomic<Spared> spared{nullptr};
std::atomic<bool> every_thread{false};
// Sizes of this thread's last two counted allocations: [0] the latest, [1] the one before it.
thread_local std::size_t previous_sizes[2] = {0, 0};
thread_local std::size_t aligned_countdown = 0;
thread_local bool aligned_failed = false;

// The allocation that takes the process-wide countdown from 1 to 0 fails, unless it is spared: then
// the next one does.
bool FailsAnywhere(std::size_t size) {
  const std::size_t previous = previous_sizes[0];
  const std::size_t before_previous = previous_sizes[1];
  previous_sizes[1] = previous;
  previous_sizes[0] = size;
  // The loop takes one off unless the count is 0, and `left` keeps the value from before. With n =
  // 3, the first allocation takes it from 3 to 2, the second from 2 to 1, and the third sees 1 and
  // fails.
  std::size_t left = anywhere_countdown.load();
  while (left != 0 && !anywhere_countdown.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 1) return false;
  const Spared spare = spared.load();
  if (spare != nullptr && spare(size, previous, before_previous)) {
    // A spared allocation sets the count back to 1, so the next counted one fails; this happens
    // only if the count is still 0.
    std::size_t none = 0;
    anywhere_countdown.compare_exchange_strong(none, 1);
    return false;
  }
  return true;
}

void* Allocate(std::size_t size) {
  const bool counting = armed || every_thread.load(std::memory_order_relaxed);
  // This countdown needs this thread's Armed; ArmEveryThread does not enable it.
  if (armed && countdown != 0 && --countdown == 0) {
    failed = true;
    throw std::bad_alloc();
  }
  if (counting && largest != 0 && size > largest) throw std::bad_alloc();
  if (counting && FailsAnywhere(size)) {
    anywhere_failed = true;
    throw std::bad_alloc();
  }
  // Passing 1 for size 0 makes malloc return a real block, so a null result always means it ran
  // out.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  const std::size_t now = live.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
  std::size_t high = peak.load();
  while (now > high && !peak.compare_exchange_weak(high, now)) {
  }
  return block;
}

bool FailsAligned() noexcept {
  // With n = 2, the first call takes the count to 1 and passes, and the second takes it to 0 and
  // fails. Once the count is 0 no later call fails.
  if (aligned_countdown == 0 || --aligned_countdown != 0) return false;
  aligned_failed = true;
  return true;
}

void Release(void* block) noexcept {
  if (!block) return;
  live.fetch_sub(malloc_usable_size(block));
  std::free(block);
}

}  // namespace

void FailNth(std::size_t n) {
  countdown = n;
  failed = false;
}

bool Failed() { return failed; }

void FailNthAnywhere(std::size_t n) {
  anywhere_failed = false;
  anywhere_start = n;
  anywhere_countdown = n;
}

bool FailedAnywhere() { return anywhere_failed; }
void SpareFromFailure(Spared spare) { spared = spare; }

void FailLargerThan(std::size_t bytes) { largest = bytes; }

void ArmEveryThread(bool on) { every_thread = on; }

void FailNthAligned(std::size_t n) {
  aligned_countdown = n;
  aligned_failed = false;
}

bool FailedAligned() { return aligned_failed; }

// After the failing allocation the countdown is 0, so this gives n.
std::size_t CountedAnywhere() { return anywhere_start - anywhere_countdown; }

Armed::Armed() { armed = true; }
Armed::~Armed() { armed = false; }

std::size_t LiveBytes() { return live.load(); }
std::size_t PeakBytes() { return peak.load(); }
void ResetPeak() { peak.store(live.load()); }

}  // namespace failing_new

void* operator new(std::size_t size) { return failing_new::Allocate(size); }
void* operator new[](std::size_t size) { return failing_new::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return failing_new::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return failing_new::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { failing_new::Release(block); }
void operator delete[](void* block) noexcept { failing_new::Release(block); }
// The size passed in is ignored; Release reads the block's own usable size.
void operator delete(void* block, std::size_t) noexcept { failing_new::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { failing_new::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { failing_new::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { failing_new::Release(block); }

// memalign makes the same block (and the sanitizers see it there).
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  // Returns null instead of throwing, as aligned_alloc reports failure.
  return failing_new::FailsAligned() ? nullptr : memalign(alignment, size);
}
