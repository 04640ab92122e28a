#pragma once
// Runs one of the project's programs as a child process of a test, collects its standard output and
// error, and ends it when it takes too long or when its output shows the test has seen enough.
// Blocks the calling thread until the child has ended.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
  int exitCode = -1;  // the exit status, or 128 + the signal that ended the child
  std::string out;
  std::string err;
  bool stopped = false;  // ended by `stopWhen` (not by itself)
};

struct ProgramLimits {
  // The child is killed after this long, and "[killed after N s]" is added to `err`.
  std::chrono::milliseconds limit{60000};
  // Called with the output so far at least every 100 ms; true ends the child with SIGKILL.
  std::function<bool(const std::string& out)> stopWhen;
  // Where the child's standard output goes: a pipe that is read to its end (kept in `out`), /dev/full,
  // a pipe whose reader closes once it has `headBytes` (as `| head -c N` does), or a pipe whose reader
  // has closed before the child starts (every write fails).
  enum class Output { kCollected, kFullDisk, kHead, kClosed };
  Output output = Output::kCollected;
  std::size_t headBytes = 10;
  // "NAME=value" entries given to the child on top of this process's environment (an entry replaces the
  // variable of that name), so that a preloaded library or a test switch applies to the child only.
  std::vector<std::string> environment;
};

// `argv[0]` is the program's path.
ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramLimits& limits = {});

// This process's environment with `entries` ("NAME=value") added, an entry replacing the variable of its
// name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries);

// The reading side of RunProgram, for a child started by other means (testing/failing_malloc_run.cpp):
// reads `out` and `err`, the read ends of the child's output pipes (`out` -1: none), to their ends and
// closes them, calls `kill_child` when the limit passes or `stopWhen` says so, then takes the child's wait
// status (-1: none) from `wait_child`.
ProgramRun CollectProgram(int out, int err, const std::function<void()>& kill_child,
                          const std::function<int()>& wait_child, const ProgramLimits& limits);

}  // namespace testing_support
