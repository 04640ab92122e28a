#pragma once
// For the tests that make a thread start fail on purpose: linked into a test program, failing_thread_start.cpp
// replaces pthread_create (which std::thread and Boost.Thread call) and, while armed, refuses the chosen
// starts with EAGAIN, as the system does when it has no memory, stack or thread left; every other start
// goes to the real one. Threads: arming and counting are atomic, any thread may start threads meanwhile.
#include <cstddef>
#include <new>
#include <string>
#include <system_error>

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

// Runs `start` and names what it threw: "refused" for a thread start the system refused (EAGAIN),
// "std::bad_alloc", another system error's text, or "" when it returned.
template <class Start>
std::string WhatStartThrew(Start&& start) {
  try {
    start();
  } catch (const std::system_error& e) {
    return e.code() == std::errc::resource_unavailable_try_again ? "refused" : e.what();
  } catch (const std::bad_alloc&) {
    return "std::bad_alloc";
  }
  return "";
}

}  // namespace failing_thread_start
