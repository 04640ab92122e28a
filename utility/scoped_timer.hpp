#pragma once
#include <chrono>
#include <cstdint>
#include <string>

// Prints "<name> <elapsed microseconds>" to standard output once the scope has taken at least the
// threshold; reports at most once.
class ScopedTimer {
 public:
  ScopedTimer(std::string name, std::uint64_t threshold_us);
  ~ScopedTimer();
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

  void Stop();

 private:
  std::string name_;
  std::uint64_t threshold_;
  std::chrono::steady_clock::time_point start_;
  bool armed_ = true;
};
