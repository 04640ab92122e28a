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
std::atomic<std::size_t> shared_target{0};
std::atomic<std::size_t> shared_count{0};
std::atomic<bool> shared_failed{false};
std::atomic<Spared> spared{nullptr};
thread_local std::size_t previous_sizes[2] = {0, 0};
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* Allocate(std::size_t size) {
  if (armed && countdown != 0 && --countdown == 0) {
    failed = true;
    throw std::bad_alloc();
  }
  if (armed) {
    const std::size_t target = shared_target.load();
    const std::size_t previous = previous_sizes[0];
    const std::size_t before_previous = previous_sizes[1];
    previous_sizes[1] = previous;
    previous_sizes[0] = size;
    if (shared_count.fetch_add(1) + 1 == target && target != 0) {
      const Spared spare = spared.load();
      if (spare != nullptr && spare(size, previous, before_previous)) {
        std::size_t expected = target;
        shared_target.compare_exchange_strong(expected, target + 1);
      } else {
        shared_failed = true;
        throw std::bad_alloc();
      }
    }
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  const std::size_t now = live.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
  std::size_t high = peak.load();
  while (now > high && !peak.compare_exchange_weak(high, now)) {
  }
  return block;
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

void FailNthOfArmedThreads(std::size_t n) {
  shared_target = 0;
  shared_count = 0;
  shared_failed = false;
  shared_target = n;
}

std::size_t ArmedThreadsAllocations() { return shared_count.load(); }
bool ArmedThreadsFailed() { return shared_failed.load(); }
void SpareFromFailure(Spared spare) { spared = spare; }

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
void operator delete(void* block, std::size_t) noexcept { failing_new::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { failing_new::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { failing_new::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { failing_new::Release(block); }
