#pragma once
// For the sweeps that run a whole program in the test's process with its allocations failing in turn
// (testing/failing_new): an output whose room is made before the run, the arming of the program's own
// threads, and the bounded run itself. Threads: a run on a thread of its own, waited for by the test's.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <streambuf>
#include <string>
#include <thread>

#include "testing/failing_new.hpp"

namespace testing_support {

// Writing to it allocates nothing; what does not fit is refused as a failed write. One writer at a time.
class CollectedOutput : public std::streambuf {
 public:
  CollectedOutput() { text_.reserve(std::size_t{1} << 20); }
  const std::string& Text() const { return text_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    if (text_.size() + static_cast<std::size_t>(size) > text_.capacity()) return 0;
    text_.append(data, static_cast<std::size_t>(size));
    return size;
  }

 private:
  std::string text_;
};

// This thread's arming of the allocation failure: the program's thread hooks emplace it as each of its
// threads starts and reset it as it stops, so that their allocations count with the run's.
inline std::optional<failing_new::Armed>& ThreadArming() {
  static thread_local std::optional<failing_new::Armed> armed;
  return armed;
}

struct ArmedRun {
  int code = -1;
  std::string out;  // what the run wrote, for the caller to fill from its outputs
  std::string err;
  bool failed = false;  // the armed allocation failure was thrown
  std::size_t allocations = 0;
};

// Runs `run` (returning the program's exit code) on a thread of its own with the `nth` allocation
// failing (0: none), counted over that thread and every thread armed through ThreadArming. A run that
// has not ended within a minute hangs: the process cannot go on with its threads still in the run, so
// it stops here, with what `out` and `err` collected.
template <class Run>
ArmedRun RunWithNthAllocationFailing(std::size_t nth, const CollectedOutput& out, const CollectedOutput& err,
                                     Run&& run) {
  using namespace std::chrono_literals;
  ArmedRun ended;
  std::promise<void> done;
  auto finished = done.get_future();
  std::thread runner([&] {
    {
      failing_new::Armed armed;
      failing_new::FailNthAnywhere(nth == 0 ? SIZE_MAX : nth);
      ended.code = run();
      ended.failed = failing_new::FailedAnywhere();
      ended.allocations = failing_new::CountedAnywhere();
      failing_new::FailNthAnywhere(0);
    }
    done.set_value();
  });
  if (finished.wait_for(60s) != std::future_status::ready) {
    std::fprintf(stderr, "The run with allocation %zu failing did not end; written so far:\n%s\n[errors]\n%s\n", nth,
                 out.Text().c_str(), err.Text().c_str());
    std::abort();
  }
  runner.join();
  return ended;
}

}  // namespace testing_support
