#pragma once
// The key with which a client authenticates: two nested MD5 hex digests over the user name, the
// password, the server's nonce and the client's nonce. The 9-character text mixed into the first digest
// is a build setting (TAVORIN_AUTH_FIXED_TEXT) shared by every program of this build and the test server.
// A digest that cannot be made fails them: each throws std::bad_alloc when OpenSSL has no memory for it,
// and utility::DigestUnavailable when its providers offer no MD5, so that no wrong key is ever sent.
#include <string>

namespace tavorin::client {

// MD5 hex of user name, fixed text and password, run together.
std::string GenerateCredentialDigest(const std::string& username, const std::string& password);
// MD5 hex of "digest:serverNonce:clientNonce:".
std::string GenerateAuthenticationKeyFromDigest(const std::string& digest, const std::string& serverNonce,
                                                const std::string& clientNonce);
std::string GenerateAuthenticationKey(const std::string& username, const std::string& password,
                                      const std::string& serverNonce, const std::string& clientNonce);
// The name the command line uses for GenerateAuthenticationKey.
inline std::string MakeAuthenticationKey(const std::string& username, const std::string& password,
                                         const std::string& serverNonce, const std::string& clientNonce) {
  return GenerateAuthenticationKey(username, password, serverNonce, clientNonce);
}

// The fixed text of this build.
const std::string& AuthenticationFixedText();

}  // namespace tavorin::client
