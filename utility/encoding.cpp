/*
 * Encodes and decodes text for the rest of the program: Base64 through OpenSSL BIO chains without
 * line breaks, hex to bytes, percent-encoding of all but ASCII letters and digits, boolean text,
 * and XML escaping. Each Base64 function pushes a base64 filter onto a memory BIO and hands the
 * pair to a BioChain, so one free releases both. Failures give an empty result rather than an
 * error code, so an empty output cannot be told apart from an empty input.
 */
#include "utility/encoding.hpp"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace utility {
namespace {

// BIO_free_all frees the whole chain, from the filter down to the memory BIO.
struct BioChainDeleter {
  void operator()(BIO* bio) const { BIO_free_all(bio); }
};
using BioChain = std::unique_ptr<BIO, BioChainDeleter>;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Called only after IsHexDigit has passed; anything not a decimal or lower-case digit takes the
// upper-case branch.
std::uint8_t HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return static_cast<std::uint8_t>(c - 'A' + 10);
}

// Compares ASCII ranges directly, so the result does not depend on the locale, as std::isalnum's
// would.
bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

// BIO_write takes an int, so longer input gives an empty result.
std::string Base64Encode(const std::string& data) {
  if (data.size() > static_cast<std::size_t>(INT_MAX)) return {};
  return Base64EncodeData(data.data(), static_cast<int>(data.size()));
}

std::string Base64EncodeData(const void* data, int length) {
  if (length < 0 || (data == nullptr && length > 0)) return {};
  // Zero bytes encode to the empty string without touching OpenSSL.
  if (length == 0) return {};
  BIO* b64 = BIO_new(BIO_f_base64());
  BIO* sink = BIO_new(BIO_s_mem());
  if (b64 == nullptr || sink == nullptr) {
    // Either allocation may have failed; BIO_free accepts a null BIO, so both are freed.
    BIO_free(b64);
    BIO_free(sink);
    return {};
  }
  BioChain chain(BIO_push(b64, sink));
  // Without this flag the filter would break its output into lines with newlines.
  BIO_set_flags(chain.get(), BIO_FLAGS_BASE64_NO_NL);
  // The flush writes out the final partial group with its '=' padding; a short write or a failed
  // flush gives an empty result.
  if (BIO_write(chain.get(), data, length) != length || BIO_flush(chain.get()) != 1) return {};
  BUF_MEM* buffer = nullptr;
  // The buffer belongs to sink, and so to chain, and is copied into the string before chain frees
  // it.
  BIO_get_mem_ptr(sink, &buffer);
  if (buffer == nullptr) return {};
  return std::string(buffer->data, buffer->length);
}

// Only nonzero multiples of 4 characters are accepted. The vector gets one spare byte: 8
// characters ending in one '=' give room for 8 * 3 / 4 - 1 + 1 = 6 bytes.
std::vector<std::uint8_t> Base64Decode(std::string text) {
  const std::size_t length = text.size();
  if (length % 4 != 0 || length < 3 || length > static_cast<std::size_t>(INT_MAX)) return {};
  std::size_t padding = 0;
  // With the length a nonzero multiple of 4, text[length - 2] always exists.
  if (text[length - 1] == '=') padding = text[length - 2] == '=' ? 2 : 1;

  std::vector<std::uint8_t> decoded(length * 3 / 4 - padding + 1, 0);
  BIO* b64 = BIO_new(BIO_f_base64());
  // A length of -1 makes the memory BIO measure the text up to its terminating null.
  BIO* source = BIO_new_mem_buf(text.c_str(), -1);
  if (b64 == nullptr || source == nullptr) {
    BIO_free(b64);
    BIO_free(source);
    return {};
  }
  BioChain chain(BIO_push(b64, source));
  BIO_set_flags(chain.get(), BIO_FLAGS_BASE64_NO_NL);
  // The filter normally hands over everything in one read; keep reading until it reports the end so a
  // short read can never truncate the result.
  std::size_t total = 0;
  while (total < decoded.size()) {
    const int got = BIO_read(chain.get(), decoded.data() + total, static_cast<int>(decoded.size() - total));
    // A negative read is an error and gives an empty result; 0 marks the end of the input.
    if (got < 0) return {};
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  // Shrinks to the bytes actually decoded, dropping the spare byte.
  decoded.resize(total);
  return decoded;
}

// Only the 64 alphabet characters count; the '=' padding does not.
bool IsBase64Char(char c) { return IsAsciiAlnum(c) || c == '+' || c == '/'; }

// Reads pairs of hex digits and stops at the first pair holding a non-hex character; an odd last
// character is ignored. For example, "0aZ1" gives {0x0a}.
std::vector<std::uint8_t> HexToBytes(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  if (text.size() < 2) return bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    if (!IsHexDigit(text[i]) || !IsHexDigit(text[i + 1])) break;
    bytes.push_back(static_cast<std::uint8_t>(HexValue(text[i]) << 4 | HexValue(text[i + 1])));
  }
  return bytes;
}

// Each byte other than an ASCII letter or digit becomes %XX in upper-case hex, so a space gives
// "%20" and '-' gives "%2D".
std::string UrlEncode(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (const char c : text) {
    if (IsAsciiAlnum(c)) {
      encoded.push_back(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      encoded.push_back('%');
      encoded.push_back(kDigits[byte >> 4]);
      encoded.push_back(kDigits[byte & 0x0f]);
    }
  }
  return encoded;
}

// Returns references to function statics, which stay valid for the whole program.
const std::string& BoolToString(bool value) {
  static const std::string kTrue = "true";
  static const std::string kFalse = "false";
  return value ? kTrue : kFalse;
}

// Only the first character counts: "true", "T" and "1x" are true, while empty text is false.
bool ParseBool(const std::string& text) {
  if (text.empty()) return false;
  return text[0] == 't' || text[0] == 'T' || text[0] == '1';
}

}  // namespace utility

std::string XmlEscape(const std::string& text) {
  // One pass gives the same result as replacing "&" first and the other four afterwards: every entity
  // comes from exactly one input character and is never rescanned.
  std::string escaped;
  // One eighth extra is reserved up front; more escapes simply make the string grow.
  escaped.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped.push_back(c);
        break;
    }
  }
  return escaped;
}
