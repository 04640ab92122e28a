#include "testing/failing_malloc_run.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>

namespace testing_support {

FailingMallocRun RunWithFailingMalloc(const std::string& preload, const std::vector<std::string>& argv,
                                      MallocFailure failure, const ProgramLimits& limits) {
  static std::atomic<unsigned> runs{0};
  const std::string count_file = ::testing::TempDir() + "failing_malloc_count_" + std::to_string(::getpid()) + "_" +
                                 std::to_string(runs.fetch_add(1));
  std::remove(count_file.c_str());
  // Through env(1), so that the preloaded library applies to the program only, not to this process.
  std::vector<std::string> command = {"/usr/bin/env",
                                      "LD_PRELOAD=" + preload,
                                      "FAILING_MALLOC_NTH=" + std::to_string(failure.nth),
                                      std::string("FAILING_MALLOC_FROM=") + (failure.fromNth ? "1" : "0"),
                                      std::string("FAILING_MALLOC_IN_DIGEST=") + (failure.inDigest ? "1" : "0"),
                                      "FAILING_MALLOC_COUNT=" + count_file};
  command.insert(command.end(), argv.begin(), argv.end());
  FailingMallocRun result;
  result.run = RunProgram(command, limits);
  std::ifstream count(count_file);
  int failed = 0;
  if (count >> result.allocations >> failed) result.counted = true;
  result.failed = failed != 0;
  count.close();
  std::remove(count_file.c_str());
  return result;
}

}  // namespace testing_support
