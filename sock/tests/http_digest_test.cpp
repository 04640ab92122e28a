/*
 * Checks that ParseDigestChallenge turns a Proxy-Authenticate value into a DigestChallenge, and
 * that BuildDigestAuthorization turns that challenge, with a method, uri, user, password and
 * cnonce, into an answer whose response hash matches known vectors. A small helper pulls single
 * parameters out of the answer text. A table of challenge forms checks which spellings parse, what
 * realm and nonce they give, and which error each rejected form returns.
 */
#include "sock/http_digest.hpp"

#include <gtest/gtest.h>

#include <boost/system/errc.hpp>

namespace {

namespace errc = boost::system::errc;

// Returns the text after the first "name=" up to the next ", ", quotes kept, or to the end for the
// last parameter; "<missing>" when absent. The match is plain text, so "nonce" would also match
// inside "cnonce" if that came first.
std::string Param(const std::string& value, const std::string& name) {
  const auto start = value.find(name + "=");
  if (start == std::string::npos) return "<missing>";
  auto rest = value.substr(start + name.size() + 1);
  return rest.substr(0, rest.find(", "));
}

TEST(HttpDigest, AnswerMatchesPublishedVectors) {
  // RFC 2617 section 3.5 and RFC 7616 section 3.9.1 (MD5).
  sock::DigestChallenge challenge;
  // The parser returns an error_code that is false on success; ASSERT stops the test so no answer
  // is built from a half-filled challenge.
  ASSERT_FALSE(sock::ParseDigestChallenge(
      "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
      "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
      challenge));
  auto value =
      sock::BuildDigestAuthorization(challenge, "GET", "/dir/index.html", "Mufasa", "Circle Of Life", "0a4f113b");
  EXPECT_EQ(Param(value, "response"), "\"6629fae49393a05397450978507c4ef1\"");
  EXPECT_EQ(Param(value, "opaque"), "\"5ccc069c403ebaf9f0171e9517f40e41\"");

  // The same challenge object is reused, so this parse must replace every field the first one set.
  ASSERT_FALSE(sock::ParseDigestChallenge(
      "Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=MD5, "
      "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"",
      challenge));
  // The cnonce is passed in fixed, which makes the response hash deterministic and comparable.
  value = sock::BuildDigestAuthorization(challenge, "GET", "/dir/index.html", "Mufasa", "Circle of Life",
                                         "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ");
  EXPECT_EQ(Param(value, "response"), "\"8ca523f5e9506fed4657c9700eebdbec\"");
  // A challenge that named the algorithm gets it echoed back unquoted.
  EXPECT_EQ(Param(value, "algorithm"), "MD5");
}

TEST(HttpDigest, AnswerLayout) {
  sock::DigestChallenge challenge;
  ASSERT_FALSE(sock::ParseDigestChallenge("Digest realm=\"r\", nonce=\"n\", qop=\"auth\"", challenge));
  // The username holds a quote and a backslash to check that each gets a backslash in the answer;
  // the uri is a bracketed IPv6 authority as a CONNECT target has.
  const auto value = sock::BuildDigestAuthorization(challenge, "CONNECT", "[::1]:443", "we\"ird\\user", "pw", "c");
  // rfind(..., 0) == 0 tests for a prefix: the order is realm, qop unquoted, nonce, response, and
  // later username, uri, nc and cnonce.
  EXPECT_EQ(value.rfind("Digest realm=\"r\", qop=auth, nonce=\"n\", response=\"", 0), 0u) << value;
  EXPECT_NE(value.find(", username=\"we\\\"ird\\\\user\", uri=\"[::1]:443\", nc=00000001, cnonce=\"c\""),
            std::string::npos)
      << value;
  // Neither opaque nor algorithm is sent when the challenge gave none.
  EXPECT_EQ(value.find("opaque"), std::string::npos);
  EXPECT_EQ(value.find("algorithm"), std::string::npos);
}

TEST(HttpDigest, ChallengeForms) {
  struct Case {
    const char* header;
    errc::errc_t error;  // success when 0
    const char* realm;
    const char* nonce;
  };
  // Scheme and parameter names match case-insensitively, tokens may be unquoted, and quoted values
  // may hold commas and escapes; auth-int alone or another algorithm is unsupported, while a
  // missing realm, nonce or qop, or an unterminated quote, is a protocol error. A nonce after a
  // following challenge does not count.
  const Case cases[] = {
      {"DIGEST REALM=\"r\",NONCE=n , QOP=auth", errc::success, "r", "n"},
      {"digest nonce=\"n\" ,  qop=\"auth\", realm=r", errc::success, "r", "n"},
      {"Digest realm=\"a, b\", nonce=\"x\\\"y\", qop=\"auth\"", errc::success, "a, b", "x\"y"},
      {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int,auth\"", errc::success, "r", "n"},
      {"Digest realm=\"r\", nonce=\"n\", qop=\"auth\", stale=false", errc::success, "r", "n"},
      // Further challenges in the same field end the Digest parameters.
      {"Digest realm=\"r\", nonce=\"n\", qop=auth, Basic realm=\"b\"", errc::success, "r", "n"},
      {"Digest realm=\"r\", qop=auth, nonce=n, Negotiate", errc::success, "r", "n"},
      {"Digest realm=\"r\", qop=auth, Basic realm=\"b\", nonce=n", errc::protocol_error, "", ""},
      {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\"", errc::operation_not_supported, "", ""},
      {"Digest realm=\"r\", nonce=\"n\", qop=auth, algorithm=SHA-256", errc::operation_not_supported, "", ""},
      {"Basic realm=\"r\"", errc::operation_not_supported, "", ""},
      {"Digestive realm=\"r\", nonce=\"n\", qop=auth", errc::operation_not_supported, "", ""},
      {"Digest realm=\"r\", nonce=\"n\"", errc::protocol_error, "", ""},
      {"Digest nonce=\"n\", qop=auth", errc::protocol_error, "", ""},
      {"Digest realm=\"r\", qop=auth", errc::protocol_error, "", ""},
      {"Digest realm=\"unterminated, nonce=\"n\", qop=auth", errc::protocol_error, "", ""},
      {"Digest", errc::protocol_error, "", ""},
  };
  for (const auto& c : cases) {
    sock::DigestChallenge challenge;
    const auto error = sock::ParseDigestChallenge(c.header, challenge);
    if (c.error != errc::success) {
      EXPECT_EQ(error, boost::system::errc::make_error_code(c.error)) << c.header;
    } else {
      EXPECT_FALSE(error) << c.header << ": " << error.message();
      EXPECT_EQ(challenge.realm, c.realm) << c.header;
      EXPECT_EQ(challenge.nonce, c.nonce) << c.header;
      // On success qop is always "auth", even when the offered list named auth-int first.
      EXPECT_EQ(challenge.qop, "auth");
    }
  }
}

}  // namespace
