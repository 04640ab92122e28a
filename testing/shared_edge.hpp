#pragma once
// The edge of a sweep (the lowest cap, the first allocation point, at which a run ends a given way), found
// by bisection once for all the tests a sweep is split into, although each runs as a process of its own:
// the first test finds it and leaves it in a file beside the test program; every other test checks it
// there with two runs and bisects anew only when it no longer holds (another build of the program, another
// machine). Tests that come at the same time wait for the first (the file is locked meanwhile).
// Blocks the calling thread while it runs the program.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

// The lowest point of low, low + step, ... up to high at which `wanted` holds, `wanted` being false below
// that point and true from it on; `high` itself is taken to hold without a run.
template <class Wanted>
std::uint64_t LowestWanted(std::uint64_t low, std::uint64_t high, std::uint64_t step, Wanted&& wanted) {
  std::uint64_t first = 0;
  std::uint64_t last = (high - low) / step;  // holds
  while (first < last) {
    const std::uint64_t middle = first + (last - first) / 2;
    if (wanted(low + middle * step)) {
      last = middle;
    } else {
      first = middle + 1;
    }
  }
  return low + last * step;
}

// LowestWanted, shared as said above under `name` (unique among the sweeps of the test program).
// `fresh` is called before a bisection of this test's own (for the checks that a bisection's bounds hold).
template <class Wanted, class Fresh>
std::uint64_t SharedLowestWanted(const std::string& name, std::uint64_t low, std::uint64_t high, std::uint64_t step,
                                 Wanted&& wanted, Fresh&& fresh) {
  const auto holds = [&](std::uint64_t point) {
    return point >= low && point <= high && (point - low) % step == 0 && (point == low || !wanted(point - step)) &&
           (point == high || wanted(point));
  };
  std::error_code error;
  const std::filesystem::path file =
      std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / (name + ".edge");
  const int fd = error ? -1 : open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || flock(fd, LOCK_EX) != 0) {
    if (fd >= 0) close(fd);
    fresh();
    return LowestWanted(low, high, step, wanted);
  }
  char text[32] = {};
  const ssize_t got = pread(fd, text, sizeof text - 1, 0);
  std::uint64_t point = 0;
  if (got <= 0 || !holds(point = std::strtoull(text, nullptr, 10))) {
    fresh();
    point = LowestWanted(low, high, step, wanted);
    const std::string written = std::to_string(point) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, written.data(), written.size(), 0) != ssize_t(written.size())) {
      // Not kept: the next test bisects again.
    }
  }
  close(fd);  // unlocks
  return point;
}

}  // namespace testing_support
