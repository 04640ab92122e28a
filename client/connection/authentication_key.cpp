/*
 * Builds the client's authentication key in two MD5 hex steps: a credential digest over the user
 * name, the build's fixed text and the password run together with no separator, then a digest of
 * that digest and both nonces, each followed by a colon. GenerateAuthenticationKey chains the two
 * steps, and every text they digest lives in a SecretText.
 */
#include "client/connection/authentication_key.hpp"

#include <utility>

#include "utility/digest.hpp"
#include "utility/wipe.hpp"

#ifndef TAVORIN_AUTH_FIXED_TEXT
#error "TAVORIN_AUTH_FIXED_TEXT must be set by the build (CMake cache variable of the same name)"
#endif

namespace tavorin::client {
namespace {

// The texts digested here hold the password or the credential digest, which stands for it: each is
// formed in one block of its final size (no reallocation leaves a copy behind) and wiped when it goes.
class SecretText {
 public:
  explicit SecretText(std::size_t size) { text_.reserve(size); }
  explicit SecretText(std::string&& text) noexcept : text_(std::move(text)) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { utility::WipeText(text_); }

  SecretText& operator+=(const std::string& part) {
    text_ += part;
    return *this;
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

// sizeof a string literal counts its terminating null, so any fixed text not exactly 9 characters
// long stops the build here.
static_assert(sizeof(TAVORIN_AUTH_FIXED_TEXT) == 10, "the fixed authentication text has 9 characters");

const std::string& AuthenticationFixedText() {
  // Built once, on the first call, and shared by every later call.
  static const std::string text(TAVORIN_AUTH_FIXED_TEXT);
  return text;
}

std::string GenerateCredentialDigest(const std::string& username, const std::string& password) {
  SecretText text(username.size() + AuthenticationFixedText().size() + password.size());
  text += username;
  text += AuthenticationFixedText();
  text += password;
  return utility::Md5Hex(text.Text());
}

std::string GenerateAuthenticationKeyFromDigest(const std::string& digest, const std::string& serverNonce,
                                                const std::string& clientNonce) {
  static const std::string kColon = ":";
  // The 3 is the three colons; for example, a 32-character hex digest and two 8-character nonces
  // reserve 51 bytes.
  SecretText text(digest.size() + serverNonce.size() + clientNonce.size() + 3);
  text += digest;
  text += kColon;
  text += serverNonce;
  text += kColon;
  text += clientNonce;
  text += kColon;
  return utility::Md5Hex(text.Text());
}

std::string GenerateAuthenticationKey(const std::string& username, const std::string& password,
                                      const std::string& serverNonce, const std::string& clientNonce) {
  // The digest's string is moved into a SecretText, so it is wiped when this function returns,
  // even if the second step throws.
  const SecretText digest(GenerateCredentialDigest(username, password));
  return GenerateAuthenticationKeyFromDigest(digest.Text(), serverNonce, clientNonce);
}

}  // namespace tavorin::client
