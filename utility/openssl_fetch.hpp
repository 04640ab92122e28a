#pragma once
// The OpenSSL algorithms of the utility library, fetched once per process: an explicit fetch spares every
// call the lookup in the provider store that the implicit EVP_sha256()/EVP_aes_256_cbc() path performs.
// Null when the providers lack the algorithm. Thread-safe (function-local statics); the objects are never
// freed. Internal to the utility library.
#include <openssl/evp.h>

namespace utility::detail {

inline const EVP_MD* FetchedMd5() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md;
}

inline const EVP_MD* FetchedSha256() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

inline const EVP_CIPHER* FetchedAes256Cbc() {
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  return cipher;
}

}  // namespace utility::detail
