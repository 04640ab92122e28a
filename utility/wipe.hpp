#pragma once
// Overwriting secrets before their memory is reused or given back: a text wiped in place, and an allocator
// that overwrites every block it frees, for containers that carry a secret while they grow and shrink.
// No state: any thread.
#include <cstddef>
#include <memory>
#include <string>

#include <openssl/crypto.h>

namespace utility {

// Overwrites the characters of `text` (also the spare capacity that may hold an older value) and empties it.
void WipeText(std::string& text);

// std::allocator, except that a block is overwritten before it is freed: what a vector leaves behind when
// it moves to a larger block, or when it goes, holds nothing of its old contents.
template <class T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    OPENSSL_cleanse(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }

  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace utility
