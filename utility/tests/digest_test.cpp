#include "utility/digest.hpp"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include <functional>
#include <new>
#include <string>
#include <utility>

#include "testing/failing_openssl.hpp"
#include "utility/openssl_setup.hpp"

namespace {

std::string ToHex(const std::array<std::uint8_t, 32>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const auto b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0x0f]);
  }
  return hex;
}

struct DigestVector {
  std::string input;
  const char* expected;
};

// The test suite of RFC 1321, appendix A.5.
TEST(Md5Hex, MatchesRfc1321TestSuite) {
  const DigestVector vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& v : vectors) {
    EXPECT_EQ(utility::Md5Hex(v.input), v.expected) << '"' << v.input << '"';
    EXPECT_EQ(utility::Md5HexData(v.input.data(), v.input.size()), v.expected) << '"' << v.input << '"';
  }
}

TEST(Md5Hex, HashesEmbeddedZeroBytes) {
  // `printf 'a\0b' | openssl dgst -md5`
  const std::string text("a\0b", 3);
  EXPECT_EQ(utility::Md5Hex(text), "70350f6027bce3713f6b76473084309b");
}

// FIPS 180-2 appendix B (B.1, B.2, B.3) plus the digest of no bytes.
TEST(Sha256, MatchesFips180Vectors) {
  const DigestVector vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& v : vectors) {
    EXPECT_EQ(ToHex(utility::Sha256(v.input)), v.expected) << "input of " << v.input.size() << " bytes";
    EXPECT_EQ(ToHex(utility::Sha256Data(v.input.data(), v.input.size())), v.expected);
  }
}

// A digest that OpenSSL has no memory for is std::bad_alloc, never a value, whether the algorithm was
// fetched before or its fetch fails too; the thread's OpenSSL error queue is left empty.
TEST(Digests, WithoutMemoryForOpenSslEachThrows) {
  ASSERT_TRUE(failing_openssl::Routed());
  // As every program does before its first use of OpenSSL: a set-up that fails is kept for the process.
  ASSERT_TRUE(utility::OpenSslSetUp());
  const std::pair<const char*, std::function<void()>> digests[] = {
      {"Md5Hex", [] { utility::Md5Hex("abc"); }},
      {"Sha256", [] { utility::Sha256("abc"); }},
  };
  for (const auto& [name, digest] : digests) {
    SCOPED_TRACE(name);
    for (const bool fetched : {false, true}) {  // unknown at first: other tests may have fetched it
      if (fetched) digest();
      failing_openssl::FailEverywhere(true);
      EXPECT_THROW(digest(), std::bad_alloc);
      failing_openssl::FailEverywhere(false);
      EXPECT_EQ(ERR_peek_error(), 0UL);
    }
  }
}

TEST(Digests, UnavailableNamesTheAlgorithm) {
  EXPECT_STREQ(utility::DigestUnavailable(utility::Thrown::kNoMd5).what(),
               "MD5 is not available from OpenSSL's providers");
  EXPECT_STREQ(utility::DigestUnavailable(utility::Thrown::kNoSha256).what(),
               "SHA-256 is not available from OpenSSL's providers");
}

}  // namespace
