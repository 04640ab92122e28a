#include "client/connection/authentication_key.hpp"

#include "utility/digest.hpp"

#ifndef TAVORIN_AUTH_FIXED_TEXT
#error "TAVORIN_AUTH_FIXED_TEXT must be set by the build (CMake cache variable of the same name)"
#endif

namespace tavorin::client {

static_assert(sizeof(TAVORIN_AUTH_FIXED_TEXT) == 10, "the fixed authentication text has 9 characters");

const std::string& AuthenticationFixedText() {
  static const std::string text(TAVORIN_AUTH_FIXED_TEXT);
  return text;
}

std::string GenerateCredentialDigest(const std::string& username, const std::string& password) {
  return utility::Md5Hex(username + AuthenticationFixedText() + password);
}

std::string GenerateAuthenticationKeyFromDigest(const std::string& digest, const std::string& serverNonce,
                                                const std::string& clientNonce) {
  return utility::Md5Hex(digest + ":" + serverNonce + ":" + clientNonce + ":");
}

std::string GenerateAuthenticationKey(const std::string& username, const std::string& password,
                                      const std::string& serverNonce, const std::string& clientNonce) {
  return GenerateAuthenticationKeyFromDigest(GenerateCredentialDigest(username, password), serverNonce, clientNonce);
}

}  // namespace tavorin::client
