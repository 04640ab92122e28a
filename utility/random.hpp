#pragma once
// Random values: the unpredictable ones (nonces, keys) from OpenSSL's generator, and seeded or fast ones
// for tests and benchmarks. Every function may be called from any thread.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace utility {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// Thrown by the five generators of unpredictable values below when OpenSSL's generator gives no bytes
// (it could not be made or seeded, or had no memory): a predictable value in their place would be
// silently insecure. what() is "No random bytes: " and OpenSSL's first queued error, e.g. "No random
// bytes: EVP_RAND_CTX_new: malloc failure", or a fixed text when there is no memory for that one; the
// calling thread's OpenSSL error queue is left empty. Copying it throws nothing.
class RandomUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Unpredictable values from OpenSSL's generator. Each throws RandomUnavailable when the generator fails
// (what FillRandomBytes wrote by then is not to be used), and std::bad_alloc when there is no memory for
// the result. The strings are `length` characters of [a-zA-Z0-9], each equally likely.
std::vector<char> GenerateRandomChars(unsigned count);
std::vector<std::uint8_t> GenerateRandomBytes(unsigned count);
void FillRandomBytes(void* data, std::size_t length);  // a null `data` is left alone
std::string GenerateRandomString(unsigned length);
std::wstring GenerateRandomWideString(unsigned length);

// Neither of these is fit for a secret.
std::vector<float> GenerateRandomFloats(unsigned count);
std::vector<Point> GenerateRandomPoints(std::uint32_t seed, int n, int maximum);

}  // namespace utility
