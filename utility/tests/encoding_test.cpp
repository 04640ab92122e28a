/*
 * Checks the text encodings against fixed cases: Base64 both ways and its rejection of malformed
 * text, hex pairs to bytes, percent-encoding, XML escaping and the boolean text forms. Each test
 * runs a table of inputs through one function and streams the input, so a failing case names
 * itself.
 */
#include "utility/encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// RFC 4648 section 10.
TEST(Base64, MatchesRfc4648Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(utility::Base64Encode(plain), encoded) << plain;
    // The data form takes an int length, hence the cast; a negative length gives an empty result,
    // as tested below.
    EXPECT_EQ(utility::Base64EncodeData(plain.data(), static_cast<int>(plain.size())), encoded) << plain;
    EXPECT_EQ(utility::Base64Decode(encoded), ToBytes(plain)) << encoded;
  }
}

TEST(Base64, EncodesLongInputAsOneLine) {
  const std::string hundred(100, '\xA5');
  const std::string encoded = utility::Base64Encode(hundred);
  // 100 bytes make 34 groups of three, the last one short and padded, and 34 x 4 = 136 characters
  // with no line breaks.
  EXPECT_EQ(encoded.size(), 136u);
  EXPECT_EQ(encoded.find('\n'), std::string::npos);
}

TEST(Base64, RoundTripsAllByteValuesAndLargeInput) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(utility::Base64Decode(utility::Base64Encode(all)), ToBytes(all));

  // Large enough that the filter must stream it in several internal chunks.
  std::string large;
  for (int i = 0; i < 100000; ++i) large.push_back(static_cast<char>(i * 31 % 251));
  const std::string encoded = utility::Base64Encode(large);
  EXPECT_EQ(encoded.find('\n'), std::string::npos);
  EXPECT_EQ(utility::Base64Decode(encoded), ToBytes(large));
}

TEST(Base64, DecodeRejectsMalformedText) {
  // An empty result stands for failure, so empty input and bad input cannot be told apart by the
  // return value.
  EXPECT_TRUE(utility::Base64Decode("").empty());
  EXPECT_TRUE(utility::Base64Decode("Zm9").empty());    // not a multiple of 4
  EXPECT_TRUE(utility::Base64Decode("Zm9vY").empty());  // not a multiple of 4
  EXPECT_TRUE(utility::Base64Decode("!!!!").empty());   // no Base64 characters at all
  EXPECT_EQ(utility::Base64EncodeData("x", -1), "");
}

TEST(Base64, PaddingShortensTheDecodedLength) {
  EXPECT_EQ(utility::Base64Decode("QUJD").size(), 3u);
  // Each '=' removes one byte from the last group: QUI= decodes to 2 bytes, QQ== to 1.
  EXPECT_EQ(utility::Base64Decode("QUI=").size(), 2u);
  EXPECT_EQ(utility::Base64Decode("QQ==").size(), 1u);
  EXPECT_EQ(utility::Base64Decode("QUJDQUI=").size(), 5u);
}

TEST(IsBase64Char, AcceptsOnlyTheAlphabet) {
  for (const char c : std::string("azAZ09+/")) EXPECT_TRUE(utility::IsBase64Char(c)) << c;
  // The length of 9 keeps the embedded NUL inside the string; '=' is padding, not part of the
  // alphabet.
  for (const char c : std::string("=-_ .\n\0\x80\xff", 9)) EXPECT_FALSE(utility::IsBase64Char(c)) << int(c);
}

TEST(HexToBytes, ConvertsPairsUntilTheFirstBadOne) {
  // Conversion stops at the first pair holding a non-hex digit and drops a lone trailing digit: in
  // 0x12 the first pair already fails, so nothing comes out.
  const std::pair<std::string, Bytes> cases[] = {
      {"0aFf", {0x0A, 0xFF}},         {"0a1", {0x0A}}, {"0azz12", {0x0A}}, {"a", {}}, {"", {}}, {"zz0a", {}},
      {"00ff7F", {0x00, 0xFF, 0x7F}}, {"0x12", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(utility::HexToBytes(text), expected) << text;
}

TEST(UrlEncode, KeepsOnlyLettersAndDigits) {
  // Everything but ASCII letters and digits becomes %XX in upper-case hex, including . - _ ~ and
  // each byte of a multi-byte sequence.
  const std::pair<std::string, std::string> cases[] = {
      {"a b-c", "a%20b%2Dc"},
      {"", ""},
      {"AZaz09", "AZaz09"},
      {".-_~", "%2E%2D%5F%7E"},
      {"p@ss:w/rd%", "p%40ss%3Aw%2Frd%25"},
      {"\xC3\xA4", "%C3%A4"},
      {std::string("\0\xff", 2), "%00%FF"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(utility::UrlEncode(text), expected) << text;
}

TEST(XmlEscape, ReplacesTheFiveSpecialCharactersOnce) {
  // The ampersand is escaped too, so text already holding an entity is escaped again: &amp;
  // becomes &amp;amp;.
  const std::pair<std::string, std::string> cases[] = {
      {"a<b>&amp;c", "a&lt;b&gt;&amp;amp;c"}, {"\"", "&quot;"}, {"'", "&apos;"},
      {"plain text", "plain text"},           {"", ""},         {"&<>\"'", "&amp;&lt;&gt;&quot;&apos;"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(XmlEscape(text), expected) << text;
}

TEST(BoolText, FormatsAndParses) {
  EXPECT_EQ(utility::BoolToString(true), "true");
  EXPECT_EQ(utility::BoolToString(false), "false");
  EXPECT_EQ(&utility::BoolToString(true), &utility::BoolToString(true));  // refers to one static text

  // By these cases a leading t, T or 1 gives true; anything else, a leading space included, gives
  // false.
  for (const char* text : {"True", "t", "1x", "true", "T"}) EXPECT_TRUE(utility::ParseBool(text)) << text;
  for (const char* text : {"", "yes", "0", "false", " true"}) EXPECT_FALSE(utility::ParseBool(text)) << text;
}

}  // namespace
