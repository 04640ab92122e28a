#include "utility/digest.hpp"

#include <openssl/evp.h>

#include "utility/openssl_fetch.hpp"

namespace utility {

using detail::FetchedMd5;
using detail::FetchedSha256;

std::string Md5Hex(const std::string& text) { return Md5HexData(text.data(), text.size()); }

std::string Md5HexData(const void* data, std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  const EVP_MD* md = FetchedMd5();
  if (md == nullptr || EVP_Digest(data, length, digest, &size, md, nullptr) != 1 || size != 16) {
    return {};  // MD5 unavailable (e.g. a FIPS-only provider): no digest rather than a wrong one
  }
  std::string hex(32, '0');
  for (std::size_t i = 0; i < size; ++i) {
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 0x0f];
  }
  return hex;
}

std::array<std::uint8_t, 32> Sha256(const std::string& text) { return Sha256Data(text.data(), text.size()); }

std::array<std::uint8_t, 32> Sha256Data(const void* data, std::size_t length) {
  std::array<std::uint8_t, 32> digest{};
  const EVP_MD* md = FetchedSha256();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (md == nullptr || ctx == nullptr) {
    EVP_MD_CTX_free(ctx);
    return digest;
  }
  unsigned int size = 0;
  if (EVP_DigestInit_ex2(ctx, md, nullptr) != 1 || EVP_DigestUpdate(ctx, data, length) != 1 ||
      EVP_DigestFinal_ex(ctx, digest.data(), &size) != 1 || size != digest.size()) {
    digest.fill(0);
  }
  EVP_MD_CTX_free(ctx);
  return digest;
}

}  // namespace utility
