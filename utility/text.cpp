/*
 * Implements the text, number and memory helpers. UTF-8 and UTF-16 conversion share an encoder and
 * a decoder that replace malformed input with U+FFFD, one byte or unit at a time. The digit
 * appenders and the ISO 8601 writer share one fixed-width writer that appends nothing for a value
 * out of its range. The rest are independent helpers; AlignedMalloc and AlignedFree are a pair,
 * since the free reads an address the allocation stored just before the returned pointer.
 */
#include "utility/text.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace utility {

namespace {

// U+FFFD, the character written in place of any malformed or unpaired input.
constexpr char32_t kReplacement = 0xFFFD;

// Encodes one code point as 1 to 4 UTF-8 bytes chosen by its range; for example 0x20AC lies below
// 0x10000 and becomes E2 82 AC.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Reads one UTF-8 character at text[i], advancing i; U+FFFD for a malformed sequence (one byte skipped).
char32_t NextUtf8(const std::string& text, std::size_t& i) {
  // Reads text[at] as unsigned so that lead and continuation bytes compare against the 0x80 to
  // 0xFF patterns.
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  int extra = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // The check uses >=: with "\xE2\x82", i is 0, extra is 2 and the size is 2, so the character is
  // cut short; only one byte is skipped, and the next byte then gives its own replacement.
  if (i + static_cast<std::size_t>(extra) >= text.size()) {  // cut short by the end of the text
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    // Each following byte must be a continuation byte (10xxxxxx); the first that is not ends the
    // attempt with one byte skipped.
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    c = c << 6 | (byte(i + k) & 0x3F);
  }
  // Rejects overlong forms below the range the length allows, values above U+10FFFF and surrogate
  // code points.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return c;
}

// Writes value as exactly `digits` decimal digits with leading zeros, filling text from the right;
// 42 with 3 digits gives "042". Values below 0 or above highest append nothing and return false,
// and digits may be at most 8, the size of text.
bool AppendPadded(int value, int digits, int highest, std::vector<char>& buf) {
  if (value < 0 || value > highest) return false;
  char text[8];
  for (int d = digits - 1; d >= 0; --d) {
    text[d] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  buf.insert(buf.end(), text, text + digits);
  return true;
}

template <class Vector>
void Grow(Vector& vector, std::size_t n) {
  const std::size_t size = vector.size();
  vector.resize(size + n);  // the vector's own geometric growth, as an insertion of n
  vector.resize(size);
}

}  // namespace

// Splits on any of the delimiters and drops empty tokens, so leading, trailing and repeated
// delimiters produce nothing; empty text gives no tokens.
std::vector<std::string> SplitAny(const std::string& text, const std::vector<char>& delimiters) {
  std::vector<std::string> tokens;
  std::string current;
  for (const char c : text) {
    if (std::find(delimiters.begin(), delimiters.end(), c) != delimiters.end()) {
      if (!current.empty()) tokens.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) tokens.push_back(std::move(current));
  return tokens;
}

std::vector<std::string> Split(const std::string& text, char delimiter) { return SplitAny(text, {delimiter}); }

std::string RemoveChars(const std::string& text, const std::vector<char>& remove) {
  std::string out;
  for (const char c : text) {
    if (std::find(remove.begin(), remove.end(), c) == remove.end()) out += c;
  }
  return out;
}

bool IsDigits(const std::string& text) {
  // Empty text counts as all digits; each char is converted to unsigned char before std::isdigit,
  // which is undefined for negative values.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string GetMimeType(const std::string& extension) {
  struct Row {
    const char* extension;
    const char* type;
  };
  static constexpr Row kTypes[] = {
      {".HTM", "text/html"},
      {".HTML", "text/html"},
      {".PHP", "text/html"},
      {".CSS", "text/css"},
      {".TXT", "text/plain"},
      {".WASM", "application/wasm"},
      {".JS", "application/javascript"},
      {".JSON", "application/json"},
      {".XML", "application/xml"},
      {".SWF", "application/x-shockwave-flash"},
      {".FLV", "video/x-flv"},
      {".PNG", "image/png"},
      {".JPE", "image/jpeg"},
      {".JPEG", "image/jpeg"},
      {".JPG", "image/jpeg"},
      {".GIF", "image/gif"},
      {".BMP", "image/bmp"},
      {".ICO", "image/vnd.microsoft.icon"},
      {".TIFF", "image/tiff"},
      {".TIF", "image/tiff"},
      {".SVG", "image/svg+xml"},
      {".SVGZ", "image/svg+xml"},
  };
  // The lookup upper-cases the extension and needs an exact match including the dot, so ".JPG" and
  // ".jpg" both match while "jpg" does not.
  std::string upper = extension;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  for (const Row& row : kTypes) {
    if (upper == row.extension) return row.type;
  }
  return "application/text";
}

std::string ToNarrow(const std::wstring& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each wide character is read as one 16-bit UTF-16 unit; bits above 16 are dropped.
    const auto unit = static_cast<char32_t>(text[i] & 0xFFFF);
    char32_t c = unit;
    // A high surrogate joins a following low surrogate into one code point: 0xD83D with 0xDE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
      const auto low = static_cast<char32_t>(text[i + 1] & 0xFFFF);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        // A high surrogate followed by something other than a low surrogate becomes one
        // replacement, and the next unit is read again on its own.
        c = kReplacement;
      }
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      c = kReplacement;  // a surrogate without its pair
    }
    AppendUtf8(c, out);
  }
  return out;
}

std::wstring ToWide(const std::string& text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = NextUtf8(text, i);
    // Code points above the 16-bit range are written as a surrogate pair; 0x1F600 minus 0x10000 is
    // 0xF600, giving 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

std::string ToIso8601(std::int64_t time) {
  // The input counts 100-nanosecond ticks since 1970: 1709622489 * 10^7 + 1234567 gives 1709622489
  // seconds and 123456 microseconds.
  const std::time_t seconds = static_cast<std::time_t>(time / 10000000);
  const long long microseconds = (time / 10) % 1000000;
  std::tm tm{};
  // gmtime_r breaks the seconds down in UTC; if it fails, an empty string is returned.
  if (::gmtime_r(&seconds, &tm) == nullptr) return {};
  std::vector<char> text;
  const std::string year = std::to_string(tm.tm_year + 1900);
  text.insert(text.end(), year.begin(), year.end());
  // Each date and time field is a separator followed by a two-digit zero-padded number.
  const auto field = [&text](char before, int value) {
    text.push_back(before);
    AppendPadded(value, 2, 99, text);
  };
  field('-', tm.tm_mon + 1);
  field('-', tm.tm_mday);
  field('T', tm.tm_hour);
  field(':', tm.tm_min);
  field(':', tm.tm_sec);
  text.push_back('.');
  // The fraction is written without its sign as exactly six digits.
  AppendPadded(static_cast<int>(microseconds < 0 ? -microseconds : microseconds), 6, 999999, text);
  text.push_back('Z');
  return std::string(text.begin(), text.end());
}

void AppendDigit(int value, std::vector<char>& buf) { AppendPadded(value, 1, 9, buf); }
void AppendTwoDigits(int value, std::vector<char>& buf) { AppendPadded(value, 2, 61, buf); }
void AppendThreeDigits(int value, std::vector<char>& buf) { AppendPadded(value, 3, 999, buf); }
void AppendFourDigits(int value, std::vector<char>& buf) { AppendPadded(value, 4, 9999, buf); }

void AppendNumber(int value, std::vector<char>& buf) {
  // Unlike the padded appenders, this writes no leading zeros; values outside 0 to 9999 append
  // nothing.
  if (value < 0 || value > 9999) return;
  const std::string text = std::to_string(value);
  buf.insert(buf.end(), text.begin(), text.end());
}

float ClampFloat(float value, float low, float high) {
  // NaN compares false with low, so a NaN value comes back as low.
  const float x = value > low ? value : low;
  return x < high ? x : high;
}

double ClampDouble(double value, double low, double high) {
  const double x = value > low ? value : low;
  return x < high ? x : high;
}

// With k = 1 the product runs from 2 to n, and for n of 0 or 1 the loop never runs, giving 1.
std::uint64_t Factorial(std::uint32_t n) { return FactorialQuotient(1, n); }

std::uint64_t FactorialQuotient(std::uint32_t k, std::uint32_t n) {
  std::uint64_t product = 1;
  // Multiplies k+1 through n, which is n!/k!; FactorialQuotient(3, 5) is 4 * 5 = 20, k >= n gives
  // 1, and products beyond 64 bits wrap.
  for (std::uint64_t i = std::uint64_t{k} + 1; i <= n; ++i) product *= i;
  return product;
}

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t multiple) {
  // A multiple of zero returns value unchanged; otherwise the remainder is topped up, 4097 and
  // 4096 giving 4097 + 4096 - 1 = 8192.
  if (multiple == 0 || value % multiple == 0) return value;
  return value + multiple - value % multiple;
}

// Clears the low 12 bits, rounding down to a 4096-byte boundary; 8191 gives 4096.
std::uint64_t RoundDownToPage(std::uint64_t value) { return value & ~std::uint64_t{0xFFF}; }

std::uint64_t FileTimeToUInt64(const FILETIME& time) {
  // Joins the two 32-bit halves with the high half on top; {1, 2} gives (2 << 32) + 1.
  return std::uint64_t{time.dwLowDateTime} + (std::uint64_t{time.dwHighDateTime} << 32);
}

void SwapBits(std::uint8_t* buffer, unsigned a, unsigned b) {
  // Bit n is bit n % 8 of byte n / 8, counted from the least significant bit.
  const bool bit_a = (buffer[a / 8] >> (a % 8) & 1) != 0;
  const bool bit_b = (buffer[b / 8] >> (b % 8) & 1) != 0;
  // The bits are swapped only when they differ, by flipping both; equal bits, and a bit swapped
  // with itself, leave the buffer unchanged.
  if (bit_a == bit_b) return;
  buffer[a / 8] ^= static_cast<std::uint8_t>(1u << (a % 8));
  buffer[b / 8] ^= static_cast<std::uint8_t>(1u << (b % 8));
}

const std::uint8_t* FindBytes(const std::uint8_t* buffer, std::size_t length, const std::uint8_t* pattern,
                              std::size_t pattern_length) {
  // Null pointers, empty inputs and a pattern longer than the buffer all report no match.
  if (buffer == nullptr || pattern == nullptr || length == 0 || pattern_length == 0 || pattern_length > length) {
    return nullptr;
  }
  // Tries each start at which the whole pattern still fits and returns the first match.
  for (std::size_t at = 0; at + pattern_length <= length; ++at) {
    if (std::memcmp(buffer + at, pattern, pattern_length) == 0) return buffer + at;
  }
  return nullptr;
}

void GrowCapacity(std::vector<std::uint8_t>& vector, std::size_t n) { Grow(vector, n); }
void GrowCapacity(std::vector<char>& vector, std::size_t n) { Grow(vector, n); }

void* AlignedMalloc(std::size_t size, std::size_t alignment) {
  // The extra alignment + 7 bytes leave room both to move up to an aligned address and to store
  // the block's address just below it.
  void* block = std::malloc(size + alignment + 7);
  if (block == nullptr) return nullptr;
  // The aligned address is reached from the block by an offset, so the result stays a pointer into it.
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  // The mask needs a power-of-two alignment; at least 8 bytes remain below the result and the
  // whole size fits above it. With start 0x1004 and alignment 64, (0x1004 + 7 + 64) & ~63 is
  // 0x1040.
  const std::uintptr_t aligned = (start + 7 + alignment) & ~(static_cast<std::uintptr_t>(alignment) - 1);
  char* const result = static_cast<char*>(block) + (aligned - start);
  // The malloc block's address is stored in the bytes just before the result, where AlignedFree
  // reads it back.
  std::memcpy(result - sizeof(void*), &block, sizeof(void*));
  return result;
}

void AlignedFree(void* pointer) {
  if (pointer == nullptr) return;
  void* block = nullptr;
  // Takes the stored block address from just before the pointer; only pointers returned by
  // AlignedMalloc hold one there.
  std::memcpy(&block, static_cast<char*>(pointer) - sizeof(void*), sizeof(void*));
  std::free(block);
}

}  // namespace utility
