#include <gtest/gtest.h>

#include <algorithm>

#include "client/connection/authentication_key.hpp"
#include "utility/digest.hpp"

namespace tavorin::client {
namespace {

TEST(AuthenticationKey, IsTheNestedDigestOfTheFourInputs) {
  EXPECT_EQ(AuthenticationFixedText().size(), 9u);
  const std::string digest = utility::Md5Hex("admin" + AuthenticationFixedText() + "kumquats");
  EXPECT_EQ(GenerateCredentialDigest("admin", "kumquats"), digest);
  EXPECT_EQ(GenerateAuthenticationKey("admin", "kumquats", "server", "client"),
            utility::Md5Hex(digest + ":server:client:"));
  EXPECT_EQ(GenerateAuthenticationKeyFromDigest(digest, "server", "client"),
            GenerateAuthenticationKey("admin", "kumquats", "server", "client"));
}

TEST(AuthenticationKey, EdgeCases) {
  // Empty credentials digest the fixed text alone; empty nonces leave the three colons.
  EXPECT_EQ(GenerateCredentialDigest("", ""), utility::Md5Hex(AuthenticationFixedText()));
  EXPECT_EQ(GenerateAuthenticationKey("", "", "", ""),
            utility::Md5Hex(utility::Md5Hex(AuthenticationFixedText()) + ":::"));
  // Colons are not escaped: the split between the nonces does not show in the key.
  EXPECT_EQ(GenerateAuthenticationKey("u", "p", "a:b", "c"), GenerateAuthenticationKey("u", "p", "a", "b:c"));
  EXPECT_NE(GenerateAuthenticationKey("u", "p", "n", "c1"), GenerateAuthenticationKey("u", "p", "n", "c2"));
  const std::string key = GenerateAuthenticationKey("user", "secret", "n", "c");
  EXPECT_EQ(key.size(), 32u);
  EXPECT_TRUE(
      std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
}

}  // namespace
}  // namespace tavorin::client
