// The replaced pthread_create of failing_thread_start.hpp. It is found before the C library's because the
// test program defines it; the real one is the next definition in the search order (the sanitizer's
// interceptor under ASan or TSan, else the C library's).
#include "testing/failing_thread_start.hpp"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace failing_thread_start {
namespace {

std::atomic<std::size_t> g_nth{0};
std::atomic<bool> g_from_nth_on{false};
std::atomic<std::size_t> g_started{0};
std::atomic<bool> g_failed{false};

}  // namespace

void FailNth(std::size_t n, bool from_nth_on) {
  g_nth.store(0);
  g_started.store(0);
  g_failed.store(false);
  g_from_nth_on.store(from_nth_on);
  g_nth.store(n);
}

std::size_t Started() { return g_started.load(); }
bool Failed() { return g_failed.load(); }

}  // namespace failing_thread_start

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  namespace f = failing_thread_start;
  const std::size_t nth = f::g_nth.load();
  if (nth != 0) {
    const std::size_t number = f::g_started.fetch_add(1) + 1;
    if (number == nth || (f::g_from_nth_on.load() && number > nth)) {
      f::g_failed.store(true);
      return EAGAIN;
    }
  }
  if (real == nullptr) return EAGAIN;
  return real(thread, attr, start, arg);
}
