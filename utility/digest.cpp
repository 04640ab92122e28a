#include "utility/digest.hpp"

#include <openssl/evp.h>

namespace utility {
namespace {

// The algorithms are fetched once per process; an explicit fetch spares every call the lookup in the
// provider store that the implicit EVP_md5()/EVP_sha256() path performs.
const EVP_MD* FetchedMd5() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md;
}

const EVP_MD* FetchedSha256() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

}  // namespace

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
  for (unsigned int i = 0; i < size; ++i) {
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
