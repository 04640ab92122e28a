#include "utility/cipher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utility/encoding.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(const std::string& text) { return utility::HexToBytes(text); }
Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Key and IV of the pass phrase "correct-horse-battery", from
//   openssl enc -aes-256-cbc -md sha256 -nosalt -P -pass pass:correct-horse-battery
const Bytes kKey = Hex("62249369389075490555A758353AEC61500C6218FA597252D52DC4BD0148F12D");
const Bytes kIv = Hex("EE465637F9316B62F1695FFCCAF74904");

// Ciphertexts from  printf '%s' "$PLAIN" | openssl enc -aes-256-cbc -K <kKey> -iv <kIv> | xxd -p
struct CipherVector {
  std::string plain;
  const char* cipher_hex;
};
const CipherVector kVectors[] = {
    {"", "80cbee1d8408bcb159c383ee49a1f608"},
    {"The quick brown fox jumps over the lazy dog",
     "7b6535c05603322d111f9e8f254c352155a207be97e6f76eaa1eb19886651842b6ec30faef92e7b385214518b269e890"},
    {"0123456789abcdef0123456789ABCDEF",
     "8eaf0c735bc20a988deb1e923f8c4870050efba9056615391e456bcbd14624b0df7abf53b226d96f8bcc9bc3732a5a65"},
};

TEST(DeriveAes256Key, MatchesOpensslEnc) {
  // The keys printed by  openssl enc -aes-256-cbc -md sha256 -nosalt -P -pass pass:<phrase>
  const std::pair<std::string, const char*> cases[] = {
      {"correct-horse-battery", "62249369389075490555A758353AEC61500C6218FA597252D52DC4BD0148F12D"},
      {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"p\xC3\xA4ssw\xC3\xB6rd with spaces", "443018E335E1B61C3DA082EA301168A5EB7B4530DE1FB20A086B323D1FB2B85A"},
  };
  for (const auto& [phrase, key_hex] : cases) {
    const auto [result, key] = utility::DeriveAes256Key(phrase);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Bytes(key.begin(), key.end()), Hex(key_hex)) << phrase;
  }
}

TEST(Aes256Cbc, DecryptsOpensslCiphertexts) {
  for (const auto& v : kVectors) {
    const Bytes cipher = Hex(v.cipher_hex);
    Bytes plain{1, 2, 3};
    EXPECT_EQ(utility::Aes256CbcDecrypt(kKey.data(), kIv.data(), cipher.data(), static_cast<int>(cipher.size()), plain),
              0);
    EXPECT_EQ(plain, ToBytes(v.plain));
  }
}

TEST(Aes256Cbc, EncryptsLikeOpenssl) {
  for (const auto& v : kVectors) {
    Bytes cipher;
    EXPECT_EQ(utility::Aes256CbcEncrypt(kKey.data(), kIv.data(), v.plain.data(), static_cast<int>(v.plain.size()),
                                        nullptr, 0, nullptr, 0, cipher),
              0);
    EXPECT_EQ(cipher, Hex(v.cipher_hex)) << v.plain;
  }
}

TEST(Aes256Cbc, EncryptsThreePartsAsOnePlaintext) {
  const std::string whole = kVectors[1].plain;
  // Split points off the block boundaries so the parts straddle blocks.
  const std::string a = whole.substr(0, 7), b = whole.substr(7, 20), c = whole.substr(27);
  Bytes cipher;
  ASSERT_EQ(utility::Aes256CbcEncrypt(kKey.data(), kIv.data(), a.data(), 7, b.data(), 20, c.data(),
                                      static_cast<int>(c.size()), cipher),
            0);
  EXPECT_EQ(cipher, Hex(kVectors[1].cipher_hex));

  // A null part is skipped even when a length is given for it.
  ASSERT_EQ(utility::Aes256CbcEncrypt(kKey.data(), kIv.data(), whole.data(), static_cast<int>(whole.size()), nullptr, 5,
                                      nullptr, 9, cipher),
            0);
  EXPECT_EQ(cipher, Hex(kVectors[1].cipher_hex));
}

TEST(Aes256Cbc, ReportsBadInputAsCodes) {
  Bytes out;
  const Bytes cipher = Hex(kVectors[1].cipher_hex);
  EXPECT_EQ(utility::Aes256CbcDecrypt(kKey.data(), kIv.data(), cipher.data(), -1, out), 1);
  EXPECT_EQ(utility::Aes256CbcEncrypt(kKey.data(), kIv.data(), "a", -1, nullptr, 0, nullptr, 0, out), 1);
  EXPECT_EQ(utility::Aes256CbcEncrypt(kKey.data(), kIv.data(), "a", 1, "b", -1, nullptr, 0, out), 1);
  EXPECT_EQ(utility::Aes256CbcEncrypt(kKey.data(), kIv.data(), "a", 1, nullptr, 0, "c", -5, out), 1);

  // Not a multiple of the block size: the final block is incomplete.
  EXPECT_EQ(utility::Aes256CbcDecrypt(kKey.data(), kIv.data(), cipher.data(), 20, out), 4);
  EXPECT_EQ(out.size(), 20u);
  EXPECT_EQ(utility::Aes256CbcDecrypt(kKey.data(), kIv.data(), cipher.data(), 0, out), 4);

  // 16 zero bytes encrypted without padding
  //   head -c 16 /dev/zero | openssl enc -aes-256-cbc -K <kKey> -iv <kIv> -nopad
  // decrypt to a block whose last byte is 0, which is no valid PKCS#7 padding.
  const Bytes zero_block = Hex("92b905a0472a3e86187dab688131eba1");
  EXPECT_EQ(utility::Aes256CbcDecrypt(kKey.data(), kIv.data(), zero_block.data(), 16, out), 4);

  // The right ciphertext under the wrong key never comes back as the plaintext.
  const auto [result, wrong_key] = utility::DeriveAes256Key("wrong pass phrase");
  ASSERT_EQ(result, 0);
  const int code =
      utility::Aes256CbcDecrypt(wrong_key.data(), kIv.data(), cipher.data(), static_cast<int>(cipher.size()), out);
  if (code == 0)
    EXPECT_NE(out, ToBytes(kVectors[1].plain));
  else
    EXPECT_EQ(code, 4);
}

TEST(Aes256Cbc, RoundTripsLargeBuffers) {
  Bytes plain(100000);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 131 % 256);
  Bytes cipher, back;
  ASSERT_EQ(utility::Aes256CbcEncrypt(kKey.data(), kIv.data(), plain.data(), static_cast<int>(plain.size()), nullptr, 0,
                                      nullptr, 0, cipher),
            0);
  EXPECT_EQ(cipher.size(), 100000u + 16u - 100000u % 16u);
  ASSERT_EQ(utility::Aes256CbcDecrypt(kKey.data(), kIv.data(), cipher.data(), static_cast<int>(cipher.size()), back),
            0);
  EXPECT_EQ(back, plain);
}

TEST(OpenSslFatalDeathTest, AbortsTheProcess) { EXPECT_DEATH(utility::OpenSslFatal(), ""); }

}  // namespace
