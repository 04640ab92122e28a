#include "utility/thread_name.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace utility {

namespace {

// Linux keeps 16 bytes including the terminating zero.
constexpr std::size_t kKernelNameLimit = 15;

// A thread_local std::string would make glibc register a destructor for each thread, which aborts the
// process when that registration finds no memory; a trivially destructible buffer needs none. Names are
// short texts of our own; a longer one keeps its first kMaxNameLength bytes here.
// In a library that is loaded with dlopen (the shell extension) a thread_local of the default model is
// allocated with malloc at a thread's first use, and glibc ends the process ("cannot allocate memory for
// thread-local data") when there is no memory for it. The initial-exec model puts it in the static TLS
// block that comes with each thread's stack instead; a library whose block does not fit there fails to
// load, with dlopen's error.
constexpr std::size_t kMaxNameLength = 255;
struct NameBuffer {
  char bytes[kMaxNameLength];
  std::size_t size;
};
[[gnu::tls_model("initial-exec")]] thread_local NameBuffer current_thread_name{};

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
  current_thread_name.size = std::min(name.size(), kMaxNameLength);
  std::memcpy(current_thread_name.bytes, name.data(), current_thread_name.size);
}

std::string GetThreadName() { return std::string(current_thread_name.bytes, current_thread_name.size); }

}  // namespace utility
