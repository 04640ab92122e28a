#pragma once
// Message digests through OpenSSL's providers: MD5 as lower-case hex (the authentication key of the
// recording server, HTTP Digest), SHA-256 as bytes. Every function may be called from any thread.
// None of them ever returns something that looks like a digest when it could not make one: each throws
// std::bad_alloc when OpenSSL has no memory for it, and DigestUnavailable when the loaded providers do
// not offer the algorithm (a configuration with only the FIPS provider has no MD5).
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "utility/thrown.hpp"

namespace utility {

// what() names the algorithm: "MD5 is not available from OpenSSL's providers" (Thrown::kNoMd5), or the
// same of "SHA-256" (Thrown::kNoSha256); utility::ThrownError gives that code. Copying it throws nothing.
class DigestUnavailable : public std::runtime_error {
 public:
  explicit DigestUnavailable(Thrown code);
  Thrown Code() const noexcept { return code_; }

 private:
  Thrown code_;
};

std::string Md5Hex(const std::string& text);  // 32 lower-case hex digits
std::string Md5HexData(const void* data, std::size_t length);
std::array<std::uint8_t, 32> Sha256(const std::string& text);
std::array<std::uint8_t, 32> Sha256Data(const void* data, std::size_t length);

}  // namespace utility
