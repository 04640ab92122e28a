#pragma once
// For the tests that make a thread start fail on purpose: linked into a test program, failing_thread_start.cpp
// replaces pthread_create (which std::thread and Boost.Thread call) and, while armed, refuses the chosen
// starts with EAGAIN, as the system does when it has no memory, stack or thread left; every other start
// goes to the real one. Threads: arming and counting are atomic, any thread may start threads meanwhile.
#include <cstddef>

namespace failing_thread_start {

// From now on the `n`th thread start of the process fails (n >= 1), or with `from_nth_on` every start from
// the `n`th on; 0 disarms. Counting starts again at each call.
void FailNth(std::size_t n, bool from_nth_on = false);
// Thread starts since the last FailNth, the refused ones included.
std::size_t Started();
// Whether a start was refused since the last FailNth.
bool Failed();

// Disarms when it goes.
class Armed {
 public:
  explicit Armed(std::size_t n, bool from_nth_on = false) { FailNth(n, from_nth_on); }
  ~Armed() { FailNth(0); }
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;
};

}  // namespace failing_thread_start
