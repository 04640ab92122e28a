/*
 * Points OpenSSL's allocator hooks at Malloc, Realloc and Free through a constructor. Malloc and
 * Realloc return null when FailEverywhere is on, or when a counting thread's allocation is at or
 * past FailFrom's number.
 */
#include "testing/failing_openssl.hpp"

#include <openssl/crypto.h>

#include <atomic>
#include <cstdlib>

namespace failing_openssl {
namespace {

std::atomic<bool> everywhere{false};
bool routed = false;
std::atomic<std::size_t> fail_from{0};
std::atomic<std::size_t> counted{0};
thread_local bool counting = false;

bool FailsNow() {
  if (everywhere) return true;
  if (!counting) return false;
  const std::size_t from = fail_from.load();
  // The count grows only while a failure number is set.
  return from != 0 && ++counted >= from;
}

void* Malloc(std::size_t size, const char*, int) { return FailsNow() ? nullptr : std::malloc(size); }
void* Realloc(void* block, std::size_t size, const char*, int) {
  return FailsNow() ? nullptr : std::realloc(block, size);
}
void Free(void* block, const char*, int) { std::free(block); }

// Priority 101 runs before constructors of default priority.
__attribute__((constructor(101))) void Route() { routed = CRYPTO_set_mem_functions(Malloc, Realloc, Free) == 1; }

}  // namespace

bool Routed() { return routed; }
void FailEverywhere(bool on) { everywhere = on; }
void CountThisThread() { counting = true; }
void FailFrom(std::size_t nth) {
  // Clearing the number first stops other threads from counting while the count is reset.
  fail_from = 0;
  if (nth == 0) return;
  counted = 0;
  fail_from = nth;
}
std::size_t Counted() { return counted; }

}  // namespace failing_openssl
