#pragma once
// Runs one of the project's programs built without the sanitizers as a child process with the C
// allocator failing (testing/failing_malloc.c preloaded), and reads back how many allocations it
// counted and whether one failed. The program is loaded once per test process and forked at main for
// each run (a server of runs, kept until this process ends), so that a sweep does not pay thousands of
// times for starting it and loading its libraries. Blocks the calling thread until the child has ended;
// calls from several threads at once are safe (each takes a server of its own and a count file).
#include <cstddef>
#include <string>
#include <vector>

#include "testing/program_run.hpp"

namespace testing_support {

struct MallocFailure {
  std::size_t nth = 0;    // the counted allocation that fails (0: none)
  bool fromNth = false;   // every allocation from the nth on fails
  bool inDigest = false;  // only those inside the program's own calls of OpenSSL's EVP_Digest count
};

struct FailingMallocRun {
  ProgramRun run;
  std::size_t allocations = 0;  // counted from main's entry to the process's exit
  bool failed = false;          // an allocation was made to fail
  bool counted = false;         // the preloaded library wrote its count (the process left through exit)
};

// `preload` is the path of the built failing_malloc library; `argv[0]` the program's path.
FailingMallocRun RunWithFailingMalloc(const std::string& preload, const std::vector<std::string>& argv,
                                      MallocFailure failure, const ProgramLimits& limits = {});

}  // namespace testing_support
