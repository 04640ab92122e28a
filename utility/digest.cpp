#include "utility/digest.hpp"

#include <openssl/core.h>
#include <openssl/core_dispatch.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <locale>
#include <new>
#include <string_view>

#include <boost/algorithm/string/predicate.hpp>

#include "utility/openssl_fetch.hpp"
#include "utility/openssl_setup.hpp"

namespace utility {
namespace {

using detail::FetchedMd5;
using detail::FetchedSha256;

// Made before they are needed, so that telling the failure needs no memory.
const DigestUnavailable kNoMd5(Thrown::kNoMd5);
const DigestUnavailable kNoSha256(Thrown::kNoSha256);

// Whether `names` (an algorithm's names, separated by colons) include `name`.
bool NamesInclude(std::string_view names, std::string_view name) {
  while (!names.empty()) {
    const std::size_t colon = names.find(':');
    if (boost::algorithm::iequals(names.substr(0, colon), name, std::locale::classic())) return true;
    if (colon == std::string_view::npos) break;
    names.remove_prefix(colon + 1);
  }
  return false;
}

// Whether OpenSSL has providers activated and none of them offers the digest `name`: a fetch of it
// cannot succeed then (a configuration with only the FIPS provider has no MD5). False when that cannot
// be told (no provider could be activated, which happens for want of memory), and when one offers it,
// for then a fetch failed for want of memory (OpenSSL may then report the algorithm unsupported: a
// failed allocation while it registered the provider's names loses them).
bool OfferedByNoProvider(const char* name) noexcept {
  if (!OpenSslSetUp()) return false;  // no providers to ask: a library whose set-up failed crashes in it
  struct Search {
    const char* name;
    bool seen = false;
    bool offered = false;
  } search{name};
  const auto look = [](OSSL_PROVIDER* provider, void* data) -> int {
    auto& s = *static_cast<Search*>(data);
    s.seen = true;
    int no_store = 0;
    const OSSL_ALGORITHM* const digests = OSSL_PROVIDER_query_operation(provider, OSSL_OP_DIGEST, &no_store);
    for (const OSSL_ALGORITHM* d = digests; d != nullptr && d->algorithm_names != nullptr; ++d) {
      s.offered = s.offered || NamesInclude(d->algorithm_names, s.name);
    }
    if (digests != nullptr) OSSL_PROVIDER_unquery_operation(provider, OSSL_OP_DIGEST, digests);
    return 1;
  };
  return OSSL_PROVIDER_do_all(nullptr, look, &search) == 1 && search.seen && !search.offered;
}

// Throws why `md` (null when the fetch of `name` failed) gave no digest. The calling thread's OpenSSL
// error queue is left empty: what is left in it would be taken for the failure of the thread's next TLS
// call.
[[noreturn]] void Fail(const EVP_MD* md, const char* name, const DigestUnavailable& unavailable) {
  // With the algorithm in hand, EVP fails only for want of memory (its context, the provider's state).
  const bool absent = md == nullptr && OfferedByNoProvider(name);
  ERR_clear_error();
  if (absent) throw unavailable;
  throw std::bad_alloc();
}

}  // namespace

DigestUnavailable::DigestUnavailable(Thrown code)
    : std::runtime_error(ThrownCategory().message(static_cast<int>(code))), code_(code) {}

std::string Md5Hex(const std::string& text) { return Md5HexData(text.data(), text.size()); }

std::string Md5HexData(const void* data, std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  const EVP_MD* md = FetchedMd5();
  if (md == nullptr || EVP_Digest(data, length, digest, &size, md, nullptr) != 1 || size != 16) Fail(md, "MD5", kNoMd5);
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
  unsigned int size = 0;
  const EVP_MD* md = FetchedSha256();
  if (md == nullptr || EVP_Digest(data, length, digest.data(), &size, md, nullptr) != 1 || size != digest.size()) {
    Fail(md, "SHA256", kNoSha256);
  }
  return digest;
}

}  // namespace utility
