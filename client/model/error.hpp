#pragma once
// The result value with which every request of the server client completes.
#include <cstdint>
#include <string>

namespace tavorin::client {

struct Error {
  Error() = default;
  // Keeps the low 16 bits of the code, as the protocol carries them.
  Error(int code, const std::string& text) : code(static_cast<std::int16_t>(code)), text(text) {}

  bool operator==(const Error&) const = default;

  std::int16_t code = 0;  // 0 means success, whatever the text holds
  std::string text;
};

// Codes the client produces itself; every other code comes unchanged from the server.
inline constexpr int kErrorInvalidBody = 4;
inline constexpr int kErrorMissingField = 9;
inline constexpr int kErrorCancelled = 10;
inline constexpr int kErrorTimeout = 11;
// An error frame that carries no code (or code 0) must still read as a failure.
inline constexpr int kErrorServerWithoutCode = 12;

inline constexpr const char* kTextCancelled = "Operation cancelled";
inline constexpr const char* kTextTimeout = "Operation timeout";
inline constexpr const char* kTextServerWithoutCode = "Server reported an error without an error code";

}  // namespace tavorin::client
