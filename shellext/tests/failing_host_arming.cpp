// Linked into a test build of tavorinshell-host (with testing/failing_new.cpp) for the sweep of whole
// host runs: TAVORIN_FAIL_ALLOCATION=N in the environment makes the Nth allocation through operator new
// on the program's main thread, counted from before main, throw std::bad_alloc. When the program ends
// by returning from main or calling exit, the last line on standard error says how many allocations
// were counted and whether the failure was thrown: "failing-new: COUNT failed|passed".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "testing/failing_new.hpp"

namespace {

struct ArmedFromEnvironment {
  ArmedFromEnvironment() {
    const char* nth = std::getenv("TAVORIN_FAIL_ALLOCATION");
    if (nth == nullptr) return;
    armed = true;
    failing_new::FailNthAnywhere(std::strtoull(nth, nullptr, 10));
  }
  ~ArmedFromEnvironment() {
    if (!armed) return;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "failing-new: %zu %s\n", failing_new::CountedAnywhere(),
                                     failing_new::FailedAnywhere() ? "failed" : "passed");
    if (length > 0 && ::write(STDERR_FILENO, line, static_cast<std::size_t>(length)) < 0) {
      // Nothing to tell: the test sees the line missing.
    }
  }
  bool armed = false;
  failing_new::Armed counting;  // on the main thread, which runs the constructors of static objects
};

ArmedFromEnvironment arming;

}  // namespace
