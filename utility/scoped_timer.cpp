/*
 * Times a scope on the steady clock from construction and prints the elapsed time once it reaches
 * the threshold.
 */
#include "utility/scoped_timer.hpp"

#include <iostream>
#include <utility>

ScopedTimer::ScopedTimer(std::string name, std::uint64_t threshold_us)
    : name_(std::move(name)), threshold_(threshold_us), start_(std::chrono::steady_clock::now()) {}

ScopedTimer::~ScopedTimer() { Stop(); }

void ScopedTimer::Stop() {
  const auto now = std::chrono::steady_clock::now();
  if (!armed_) return;
  const auto elapsed =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count());
  // Below the threshold the timer stays armed, so the destructor's later Stop can still report the
  // longer total.
  if (elapsed < threshold_) return;
  std::cout << name_ << ' ' << elapsed << std::endl;
  armed_ = false;
}
