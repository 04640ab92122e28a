/*
 * Derives AES-256 keys from pass phrases and runs AES-256-CBC decryption and three-part encryption
 * through OpenSSL's EVP interface, with the cipher and digest taken from the shared fetch helpers.
 * Each call makes and frees its own cipher context through CipherCtx, so calls share no state.
 * Failures come back as small nonzero codes that tell which step failed, with 0 for success.
 * OpenSslFatal is for errors that cannot be handled: it prints the thread's OpenSSL error queue
 * and aborts.
 */
#include "utility/cipher.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "utility/openssl_fetch.hpp"

namespace utility {
namespace {

// AES block size in bytes; CBC padding grows a plaintext by at most one block.
constexpr int kBlockSize = 16;

using detail::FetchedAes256Cbc;
using detail::FetchedSha256;

// Frees the context when a CipherCtx leaves scope, so every early return releases it.
struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

}  // namespace

// Uses EVP_BytesToKey with no salt and one iteration, so the same pass phrase always gives the
// same key; the derived IV is wiped and discarded.
std::pair<std::int32_t, Aes256Key> DeriveAes256Key(const std::string& pass_phrase) {
  Aes256Key key{};
  unsigned char iv[EVP_MAX_IV_LENGTH];
  const EVP_CIPHER* cipher = FetchedAes256Cbc();
  const EVP_MD* md = FetchedSha256();
  // EVP_BytesToKey takes an int length, so a longer pass phrase is refused rather than truncated.
  if (cipher == nullptr || md == nullptr || pass_phrase.size() > static_cast<std::size_t>(INT_MAX)) {
    return {1, Aes256Key{}};
  }
  const int size = EVP_BytesToKey(cipher, md, nullptr, reinterpret_cast<const unsigned char*>(pass_phrase.data()),
                                  static_cast<int>(pass_phrase.size()), 1, key.data(), iv);
  OPENSSL_cleanse(iv, sizeof(iv));
  // EVP_BytesToKey returns the key length on success and 0 on failure; any partly written key is
  // wiped before zeros are returned.
  if (size == 0) {
    OPENSSL_cleanse(key.data(), key.size());
    return {1, Aes256Key{}};
  }
  return {0, key};
}

// Codes: 1 for a negative length or no context, 2 for no cipher or a failed init, 3 for a failed
// update, 4 for a failed final step, such as bad padding.
int Aes256CbcDecrypt(const std::uint8_t* key, const std::uint8_t* iv, const void* data, int length,
                     std::vector<std::uint8_t>& out) {
  if (length < 0) return 1;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return 1;
  const EVP_CIPHER* cipher = FetchedAes256Cbc();
  if (cipher == nullptr || EVP_DecryptInit_ex2(ctx.get(), cipher, key, iv, nullptr) != 1) return 2;
  // One block of headroom beyond the data: the plaintext never needs it, but the output pointer stays
  // valid (non-null) for an empty input and OpenSSL never writes past the vector.
  out.resize(static_cast<std::size_t>(length) + kBlockSize);
  int update_length = 0;
  if (EVP_DecryptUpdate(ctx.get(), out.data(), &update_length, static_cast<const unsigned char*>(data), length) != 1) {
    // On failure out is left at the input length and its contents are not a plaintext.
    out.resize(static_cast<std::size_t>(length));
    return 3;
  }
  int final_length = 0;
  if (EVP_DecryptFinal_ex(ctx.get(), out.data() + update_length, &final_length) != 1) {
    out.resize(static_cast<std::size_t>(length));
    return 4;
  }
  // For 32 input bytes the update yields 16 and holds back the last block; the final step strips
  // its padding, so the result is at most 31 bytes.
  out.resize(static_cast<std::size_t>(update_length) + static_cast<std::size_t>(final_length));
  return 0;
}

// Encrypts part1, part2 and part3 back to back with padding; a null part2 or part3 is skipped
// whatever its length. Codes 1 to 6 name the failing step.
int Aes256CbcEncrypt(const std::uint8_t* key, const std::uint8_t* iv, const void* part1, int length1, const void* part2,
                     int length2, const void* part3, int length3, std::vector<std::uint8_t>& out) {
  if (length1 < 0 || length2 < 0 || length3 < 0) return 1;
  // The summed length is computed in 64 bits; one OpenSSL update takes at most INT_MAX bytes each, but the
  // total plaintext may exceed that.
  const std::size_t total =
      static_cast<std::size_t>(length1) + static_cast<std::size_t>(length2) + static_cast<std::size_t>(length3);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return 1;
  const EVP_CIPHER* cipher = FetchedAes256Cbc();
  if (cipher == nullptr || EVP_EncryptInit_ex2(ctx.get(), cipher, key, iv, nullptr) != 1) return 2;
  // Padding adds 1 to 16 bytes, so total plus one block always has room: 20 bytes encrypt to 32.
  out.resize(total + kBlockSize + 1);
  std::size_t written = 0;
  int chunk = 0;
  // A missing first part with a non-zero length is a caller error that OpenSSL would dereference.
  if ((part1 == nullptr && length1 > 0) ||
      EVP_EncryptUpdate(ctx.get(), out.data(), &chunk, static_cast<const unsigned char*>(part1), length1) != 1) {
    return 3;
  }
  written += static_cast<std::size_t>(chunk);
  if (part2 != nullptr) {
    if (EVP_EncryptUpdate(ctx.get(), out.data() + written, &chunk, static_cast<const unsigned char*>(part2), length2) !=
        1) {
      return 4;
    }
    written += static_cast<std::size_t>(chunk);
  }
  if (part3 != nullptr) {
    if (EVP_EncryptUpdate(ctx.get(), out.data() + written, &chunk, static_cast<const unsigned char*>(part3), length3) !=
        1) {
      return 5;
    }
    written += static_cast<std::size_t>(chunk);
  }
  // Writes the padded last block: for 20 bytes the updates give 16 and this gives 16 more, so
  // written ends at 32.
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &chunk) != 1) return 6;
  written += static_cast<std::size_t>(chunk);
  out.resize(written);
  return 0;
}

// Every error still queued for this thread is printed to stderr before the abort.
void OpenSslFatal() {
  ERR_print_errors_fp(stderr);
  std::abort();
}

}  // namespace utility
