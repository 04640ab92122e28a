#include "utility/random.hpp"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>

namespace utility {
namespace {

// Made before it is needed: copying an exception of the standard library allocates nothing, so the
// failure is told even when there is no memory for OpenSSL's reason.
const RandomUnavailable kUnavailableWithoutMemory("No random bytes: no memory for OpenSSL's reason");

// The failure with the first error OpenSSL queued on this thread; then the queue is emptied, so that
// what is left in it is not taken for the failure of this thread's next TLS call. The text is composed
// without allocating.
RandomUnavailable Unavailable() noexcept {
  const char* function = nullptr;
  const unsigned long code = ERR_peek_error_all(nullptr, nullptr, &function, nullptr, nullptr);
  std::array<char, 320> what{};
  constexpr char kPrefix[] = "No random bytes: ";
  const char* reason = code == 0 ? nullptr : ERR_reason_error_string(code);
  if (code == 0) {
    std::snprintf(what.data(), what.size(), "%sOpenSSL's generator gave no reason", kPrefix);
  } else if (reason == nullptr) {
    const std::size_t length = sizeof(kPrefix) - 1;
    std::copy_n(kPrefix, length, what.data());
    ERR_error_string_n(code, what.data() + length, what.size() - length);
  } else if (function == nullptr || *function == '\0') {
    std::snprintf(what.data(), what.size(), "%s%s", kPrefix, reason);
  } else {
    std::snprintf(what.data(), what.size(), "%s%s: %s", kPrefix, function, reason);
  }
  ERR_clear_error();  // `function` lives in the queue
  try {
    return RandomUnavailable(what.data());
  } catch (...) {
    return kUnavailableWithoutMemory;
  }
}

// The values of these functions serve as security nonces, so they come from OpenSSL's CSPRNG. A failing
// CSPRNG means no unpredictable value can be produced at all: handing out a predictable one instead would
// be silently insecure, so the caller gets the failure.
void CryptoRandom(void* data, std::size_t length) {
  auto* bytes = static_cast<unsigned char*>(data);
  while (length > 0) {
    const int chunk = length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
    if (RAND_bytes(bytes, chunk) != 1) throw Unavailable();
    bytes += chunk;
    length -= static_cast<std::size_t>(chunk);
  }
}

const std::string& Alphabet() {
  static const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
  return kAlphabet;
}

const std::wstring& WideAlphabet() {
  static const std::wstring kAlphabet = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
  return kAlphabet;
}

// Picks `length` characters of a 62-character alphabet with random bytes. Bytes of 248 (= 4 * 62) and
// above are rejected, so every character is equally likely.
template <typename String>
String RandomFromAlphabet(const String& alphabet, unsigned length) {
  constexpr unsigned kLimit = 256 - 256 % 62;
  String result;
  result.reserve(length);
  unsigned char pool[256];
  while (result.size() < length) {
    CryptoRandom(pool, sizeof(pool));
    for (const unsigned char byte : pool) {
      if (byte >= kLimit) continue;
      result.push_back(alphabet[byte % 62]);
      if (result.size() == length) break;
    }
  }
  return result;
}

}  // namespace

std::vector<char> GenerateRandomChars(unsigned count) {
  std::vector<char> chars(count);
  CryptoRandom(chars.data(), chars.size());
  return chars;
}

std::vector<std::uint8_t> GenerateRandomBytes(unsigned count) {
  std::vector<std::uint8_t> bytes(count);
  CryptoRandom(bytes.data(), bytes.size());
  return bytes;
}

void FillRandomBytes(void* data, std::size_t length) {
  if (data == nullptr) return;
  CryptoRandom(data, length);
}

std::string GenerateRandomString(unsigned length) { return RandomFromAlphabet(Alphabet(), length); }

std::wstring GenerateRandomWideString(unsigned length) { return RandomFromAlphabet(WideAlphabet(), length); }

std::vector<float> GenerateRandomFloats(unsigned count) {
  thread_local std::mt19937 engine{std::random_device{}()};
  thread_local std::uniform_real_distribution<float> distribution(FLT_MIN, FLT_MAX);
  std::vector<float> values;
  values.reserve(count);
  for (unsigned i = 0; i < count; ++i) values.push_back(distribution(engine));
  return values;
}

std::vector<Point> GenerateRandomPoints(std::uint32_t seed, int n, int maximum) {
  std::vector<Point> points;
  // Both ranges must be non-empty; [0, n] and [0, maximum] with a negative bound would be undefined.
  if (n <= 0 || maximum < 0) return points;
  std::mt19937 engine(seed);
  const int m = std::uniform_int_distribution<int>(0, n)(engine);
  const std::int64_t total = static_cast<std::int64_t>(n) + m;
  std::uniform_int_distribution<std::int32_t> coordinate(0, maximum);
  points.reserve(static_cast<std::size_t>(total));
  for (std::int64_t i = 0; i < total; ++i) {
    Point point;
    point.y = coordinate(engine);
    point.x = coordinate(engine);
    points.push_back(point);
  }
  return points;
}

}  // namespace utility
