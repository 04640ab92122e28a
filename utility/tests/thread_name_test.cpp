/*
 * Checks that SetThreadName keeps the full name for GetThreadName while the kernel name, limited
 * to 15 bytes, gets the name's end. Each case runs in a fresh thread, so names start empty and do
 * not leak between cases or into the test's own thread.
 */
#include "utility/thread_name.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>

namespace {

// Reads the name the kernel holds for the calling thread through pthread_getname_np.
std::string KernelThreadName() {
  char buffer[64] = {};
  EXPECT_EQ(pthread_getname_np(pthread_self(), buffer, sizeof buffer), 0);
  return buffer;
}

TEST(SetThreadName, KeepsFullNameAndGivesKernelTheEnd) {
  struct Case {
    std::string name;
    std::string kernel;
  };
  // Names longer than 15 bytes keep only their last 15 bytes in the kernel; the last case's cut
  // would fall inside "\xC3\xA9", so it moves forward and leaves 14 digits.
  const Case cases[] = {
      {"short", "short"},
      {"exactly15bytes!", "exactly15bytes!"},
      {"utility::IoServicePool::IoServicePool3", ":IoServicePool3"},
      // A cut inside a two-byte character moves forward to the next character.
      {"abcdefgh\xC3\xA9"
       "01234567890123",
       "01234567890123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string seen_full;
    std::string seen_kernel;
    std::thread([&] {
      // A thread that never set a name reports an empty one.
      EXPECT_EQ(utility::GetThreadName(), "");
      utility::SetThreadName(c.name);
      seen_full = utility::GetThreadName();
      seen_kernel = KernelThreadName();
    }).join();
    EXPECT_EQ(seen_full, c.name);
    EXPECT_EQ(seen_kernel, c.kernel);
  }
}

TEST(SetThreadName, NameBelongsToTheCallingThread) {
  std::string other;
  std::thread([&] {
    utility::SetThreadName("worker-a");
    other = utility::GetThreadName();
  }).join();
  EXPECT_EQ(other, "worker-a");
  EXPECT_NE(utility::GetThreadName(), "worker-a");
}

}  // namespace
