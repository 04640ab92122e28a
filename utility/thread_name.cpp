#include "utility/thread_name.hpp"

#include <pthread.h>

#include <cstddef>
#include <utility>

namespace utility {

namespace {

// Linux keeps 16 bytes including the terminating zero.
constexpr std::size_t kKernelNameLimit = 15;

thread_local std::string current_thread_name;

// The last kKernelNameLimit bytes of the name: the end carries the distinguishing number. The cut is moved
// forward past UTF-8 continuation bytes so that the kernel never holds half a character.
std::string KernelName(const std::string& name) {
  if (name.size() <= kKernelNameLimit) return name;
  std::size_t start = name.size() - kKernelNameLimit;
  while (start < name.size() && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80) ++start;
  return name.substr(start);
}

}  // namespace

void SetThreadName(std::string name) {
  // The kernel name only serves debuggers and process listings; a refusal changes nothing else.
  pthread_setname_np(pthread_self(), KernelName(name).c_str());
  current_thread_name = std::move(name);
}

std::string GetThreadName() { return current_thread_name; }

}  // namespace utility
