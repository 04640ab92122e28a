#pragma once
// Text, number and time helpers: splitting and filtering text, UTF-8 and UTF-16 conversion, MIME types,
// ISO 8601 time text, zero-padded digit appenders, small arithmetic, byte search and aligned
// allocation. Pure functions: any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "utility/digits.hpp"  // GetDigits, kept inline for its one caller

namespace utility {

// Tokens between any of the delimiters; empty tokens are dropped.
std::vector<std::string> SplitAny(const std::string& text, const std::vector<char>& delimiters);
std::vector<std::string> Split(const std::string& text, char delimiter);
std::string RemoveChars(const std::string& text, const std::vector<char>& remove);
// Every character a decimal digit (true for the empty text).
bool IsDigits(const std::string& text);
// By extension with its dot, case-insensitive; "application/text" for any other.
std::string GetMimeType(const std::string& extension);

// UTF-16 (one code unit per element) to UTF-8 and back. Malformed input is converted with U+FFFD in
// place of what cannot be read, as the platform's converters do without flags.
std::string ToNarrow(const std::wstring& text);
std::wstring ToWide(const std::string& text);

// 100-nanosecond units since 1970-01-01 UTC as "YYYY-MM-DDTHH:MM:SS.ffffffZ" (microseconds).
std::string ToIso8601(std::int64_t time);

// Append characters to the end of buf; values outside their range append nothing.
void AppendDigit(int value, std::vector<char>& buf);        // 0..9
void AppendTwoDigits(int value, std::vector<char>& buf);    // 0..61, leading zero
void AppendThreeDigits(int value, std::vector<char>& buf);  // 0..999, leading zeros
void AppendFourDigits(int value, std::vector<char>& buf);   // 0..9999, leading zeros
void AppendNumber(int value, std::vector<char>& buf);       // 0..9999, no leading zeros

float ClampFloat(float value, float low, float high);
double ClampDouble(double value, double low, double high);
std::uint64_t Factorial(std::uint32_t n);                           // wraps beyond 20!
std::uint64_t FactorialQuotient(std::uint32_t k, std::uint32_t n);  // n! / k!, 1 when k >= n
std::uint64_t RoundUp(std::uint64_t value, std::uint64_t multiple);
std::uint64_t RoundDownToPage(std::uint64_t value);  // 4096-byte pages

struct FILETIME {
  std::uint32_t dwLowDateTime;
  std::uint32_t dwHighDateTime;
};
std::uint64_t FileTimeToUInt64(const FILETIME& time);

// Exchanges bit a and bit b of the buffer (bit i: bit i % 8, from the least significant, of byte i / 8).
void SwapBits(std::uint8_t* buffer, unsigned a, unsigned b);
// First occurrence of the pattern in the buffer, or null (also for null or empty arguments).
const std::uint8_t* FindBytes(const std::uint8_t* buffer, std::size_t length, const std::uint8_t* pattern,
                              std::size_t pattern_length);
// Room for n more elements, grown as an insertion of n would grow it; contents and size unchanged.
void GrowCapacity(std::vector<std::uint8_t>& vector, std::size_t n);
void GrowCapacity(std::vector<char>& vector, std::size_t n);

// alignment a power of two; null when malloc fails. Free with AlignedFree only.
void* AlignedMalloc(std::size_t size, std::size_t alignment);
void AlignedFree(void* pointer);

}  // namespace utility
