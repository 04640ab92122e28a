#pragma once
// The Digest answer of the HTTP CONNECT chain (RFC 7616, MD5, qop "auth"): reading the proxy's challenge
// and writing the Proxy-Authorization value. Kept apart from the socket code so that both halves can be
// checked against known vectors.
#include <optional>
#include <string>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace sock {

struct DigestChallenge {
  std::string realm;
  std::string nonce;
  std::string qop;                       // always "auth": the only protection this client offers
  std::optional<std::string> opaque;     // echoed unchanged when the proxy sent it
  std::optional<std::string> algorithm;  // echoed unchanged when the proxy sent it ("MD5" in any case)
};

// Reads one Proxy-Authenticate value. The parameters are auth-params in any order and case, with
// token or quoted-string values (a quoted comma stays inside its value; backslash escapes are undone).
// Errors (generic category): EOPNOTSUPP for a scheme other than Digest, a qop list without "auth" or an
// algorithm other than MD5; EPROTO for a missing realm, nonce or qop, or an unparseable value.
boost::system::error_code ParseDigestChallenge(std::string_view value, DigestChallenge& challenge);

// The Proxy-Authorization value answering `challenge` for `method` and `uri` with nonce count 1:
// Digest realm="..", qop=auth, nonce="..", response="..", username="..", uri="..", nc=00000001,
// cnonce="..", then opaque=".." and algorithm=.. when the challenge carried them. Quoted values are
// escaped (backslash before '"' and '\'). Throws when the MD5 digests cannot be made (utility/digest.hpp:
// std::bad_alloc, utility::DigestUnavailable): there is no answer then, never one with a wrong response.
std::string BuildDigestAuthorization(const DigestChallenge& challenge, const std::string& method,
                                     const std::string& uri, const std::string& username, const std::string& password,
                                     const std::string& cnonce);

// The text between the quotes of a quoted-string holding `text`.
std::string EscapeQuoted(std::string_view text);

}  // namespace sock
