#pragma once
// The OpenSSL algorithms of the utility library, fetched once per process: an explicit fetch spares every
// call the lookup in the provider store that the implicit EVP_sha256()/EVP_aes_256_cbc() path performs.
// Null when the providers lack the algorithm, or when the fetch or OpenSSL's set-up (which a fetch
// without it would crash in) had no memory: a failed fetch is not kept, so that a later call tries again. Thread-safe;
// the objects are never freed once kept. Internal to the utility library.
#include <openssl/evp.h>

#include <atomic>

#include "utility/openssl_setup.hpp"

namespace utility::detail {

// The algorithm kept in `slot`, fetched into it first when it holds none. Two threads that fetch at
// once keep the first one's and free the other's.
template <class Algorithm, Algorithm* (*kFetch)(OSSL_LIB_CTX*, const char*, const char*), void (*kFree)(Algorithm*)>
const Algorithm* FetchOnce(std::atomic<Algorithm*>& slot, const char* name) {
  Algorithm* kept = slot.load(std::memory_order_acquire);
  if (kept != nullptr) return kept;
  if (!OpenSslSetUp()) return nullptr;
  Algorithm* fetched = kFetch(nullptr, name, nullptr);
  if (fetched == nullptr) return nullptr;
  if (slot.compare_exchange_strong(kept, fetched, std::memory_order_acq_rel, std::memory_order_acquire)) {
    return fetched;
  }
  kFree(fetched);
  return kept;
}

inline const EVP_MD* FetchedMd5() {
  static std::atomic<EVP_MD*> md{nullptr};
  return FetchOnce<EVP_MD, EVP_MD_fetch, EVP_MD_free>(md, "MD5");
}

inline const EVP_MD* FetchedSha256() {
  static std::atomic<EVP_MD*> md{nullptr};
  return FetchOnce<EVP_MD, EVP_MD_fetch, EVP_MD_free>(md, "SHA256");
}

inline const EVP_CIPHER* FetchedAes256Cbc() {
  static std::atomic<EVP_CIPHER*> cipher{nullptr};
  return FetchOnce<EVP_CIPHER, EVP_CIPHER_fetch, EVP_CIPHER_free>(cipher, "AES-256-CBC");
}

}  // namespace utility::detail
