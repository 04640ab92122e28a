/*
 * Checks the text and arithmetic helpers of utility/text: splitting and filtering, MIME lookup,
 * UTF-8/UTF-16 conversion with replacement characters, ISO 8601 time stamps, fixed-width digit
 * appenders, clamping, factorials, rounding, bit swaps, byte search, capacity growth and aligned
 * allocation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "utility/text.hpp"

namespace {

using namespace utility;

// The buffer starts with a '>' sentinel so the result shows that the appender only adds at the
// end; only the added characters are returned.
std::string Appended(void (*append)(int, std::vector<char>&), int value) {
  std::vector<char> buf{'>'};
  append(value, buf);
  return std::string(buf.begin() + 1, buf.end());
}

TEST(Text, SplittingAndFiltering) {
  // Empty tokens between or around delimiters are dropped, so ",a,,b;c," gives three tokens.
  EXPECT_EQ(SplitAny(",a,,b;c,", {',', ';'}), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(SplitAny("", {','}).empty());
  EXPECT_EQ(Split("1 2  3", ' '), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(RemoveChars("a-b_c-", {'-', '_'}), "abc");
  EXPECT_TRUE(IsDigits("0123"));
  EXPECT_TRUE(IsDigits(""));
  EXPECT_FALSE(IsDigits("12a"));
  EXPECT_EQ(GetDigits(0), std::vector<int>{0});
  EXPECT_EQ(GetDigits(307), (std::vector<int>{3, 0, 7}));
  // Each digit of a negative number carries the sign, -12 giving -1 and -2.
  EXPECT_EQ(GetDigits(-12), (std::vector<int>{-1, -2}));
}

TEST(Text, MimeTypes) {
  EXPECT_EQ(GetMimeType(".JPG"), "image/jpeg");
  EXPECT_EQ(GetMimeType(".html"), "text/html");
  EXPECT_EQ(GetMimeType(".svgz"), "image/svg+xml");
  // ".gz" is not in the table and text without a leading dot never matches, so both fall back to
  // the default type.
  EXPECT_EQ(GetMimeType(".gz"), "application/text");
  EXPECT_EQ(GetMimeType("jpg"), "application/text");
}

TEST(Text, Utf8AndUtf16) {
  const std::string narrow = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e acute, euro, an emoji
  // Wide strings hold UTF-16 units; the emoji takes the surrogate pair 0xD83D 0xDE00.
  const std::wstring wide{L'a', 0xE9, 0x20AC, 0xD83D, 0xDE00};
  EXPECT_EQ(ToWide(narrow), wide);
  EXPECT_EQ(ToNarrow(wide), narrow);
  EXPECT_EQ(ToWide(""), L"");
  EXPECT_EQ(ToNarrow(L""), "");
  EXPECT_EQ(ToWide("a\xFF"
                   "b"),
            (std::wstring{L'a', 0xFFFD, L'b'}));
  // A three-byte lead with only one continuation byte left gives one replacement for each of the
  // two bytes.
  EXPECT_EQ(ToWide("\xE2\x82"), std::wstring{0xFFFD} + std::wstring{0xFFFD});  // cut short
  EXPECT_EQ(ToNarrow(std::wstring{0xD83D}), "\xEF\xBF\xBD");                   // a lone surrogate
}

TEST(Text, Iso8601) {
  EXPECT_EQ(ToIso8601(0), "1970-01-01T00:00:00.000000Z");
  // The input counts 100-nanosecond ticks, so 15 ticks show as one microsecond.
  EXPECT_EQ(ToIso8601(15), "1970-01-01T00:00:00.000001Z");
  // 2024-03-05T07:08:09 UTC is 1709622489 s.
  EXPECT_EQ(ToIso8601(1709622489LL * 10000000 + 1234567), "2024-03-05T07:08:09.123456Z");
}

TEST(Text, DigitAppenders) {
  EXPECT_EQ(Appended(AppendDigit, 7), "7");
  EXPECT_EQ(Appended(AppendDigit, 10), "");
  EXPECT_EQ(Appended(AppendTwoDigits, 5), "05");
  EXPECT_EQ(Appended(AppendTwoDigits, 61), "61");
  // The two-digit appender accepts values up to 61, so 62 appends nothing.
  EXPECT_EQ(Appended(AppendTwoDigits, 62), "");
  EXPECT_EQ(Appended(AppendThreeDigits, 42), "042");
  EXPECT_EQ(Appended(AppendThreeDigits, 1000), "");
  EXPECT_EQ(Appended(AppendFourDigits, 7), "0007");
  EXPECT_EQ(Appended(AppendFourDigits, 10000), "");
  EXPECT_EQ(Appended(AppendNumber, 7), "7");
  EXPECT_EQ(Appended(AppendNumber, 9999), "9999");
  EXPECT_EQ(Appended(AppendNumber, 10000), "");
}

TEST(Text, Arithmetic) {
  // A NaN fails the comparison with the lower bound and comes back as that bound.
  EXPECT_EQ(ClampDouble(std::nan(""), 0, 1), 0);
  EXPECT_EQ(ClampFloat(2.0f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(ClampDouble(0.5, 0, 1), 0.5);
  EXPECT_EQ(Factorial(0), 1u);
  EXPECT_EQ(Factorial(20), 2432902008176640000ull);
  // Above 20 the product overflows 64 bits and wraps modulo 2^64.
  EXPECT_EQ(Factorial(21), 2432902008176640000ull * 21);  // wraps
  EXPECT_EQ(FactorialQuotient(3, 5), 20u);
  EXPECT_EQ(FactorialQuotient(5, 5), 1u);
  EXPECT_EQ(RoundUp(4097, 4096), 8192u);
  EXPECT_EQ(RoundUp(4096, 4096), 4096u);
  EXPECT_EQ(RoundUp(5, 0), 5u);
  EXPECT_EQ(RoundDownToPage(8191), 4096u);
  EXPECT_EQ(FileTimeToUInt64(FILETIME{1, 2}), (2ull << 32) + 1);
}

TEST(Text, BitsBytesAndMemory) {
  std::uint8_t bits[2] = {0x01, 0x00};
  // Bits are numbered from the least significant bit of byte 0, so bit 15 is the top bit of byte
  // 1.
  SwapBits(bits, 0, 15);
  EXPECT_EQ(bits[0], 0x00);
  EXPECT_EQ(bits[1], 0x80);
  SwapBits(bits, 15, 15);
  EXPECT_EQ(bits[1], 0x80);

  const std::uint8_t buffer[] = {1, 2, 3, 2, 3, 4};
  const std::uint8_t pattern[] = {2, 3, 4};
  EXPECT_EQ(FindBytes(buffer, 6, pattern, 3), buffer + 3);
  EXPECT_EQ(FindBytes(buffer, 2, pattern, 3), nullptr);
  EXPECT_EQ(FindBytes(buffer, 6, pattern, 0), nullptr);
  EXPECT_EQ(FindBytes(nullptr, 6, pattern, 3), nullptr);

  std::vector<char> chars{'a', 'b'};
  GrowCapacity(chars, 100);
  EXPECT_EQ(chars, (std::vector<char>{'a', 'b'}));
  EXPECT_GE(chars.capacity(), 102u);

  // Every alignment tried is a power of two, which the aligned allocator's mask arithmetic
  // requires.
  for (const std::size_t alignment : {1u, 8u, 64u, 4096u}) {
    void* p = AlignedMalloc(100, alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u);
    std::memset(p, 0xAB, 100);
    AlignedFree(p);
  }
}

}  // namespace
