/*
 * Reads a Digest Proxy-Authenticate value and writes the Proxy-Authorization value that answers
 * it. ParseDigestChallenge checks the leading scheme token and hands the rest to ParseParams,
 * which splits it into name/value pairs. Find then looks up realm, nonce, qop, algorithm and
 * opaque by name, ignoring case. BuildDigestAuthorization chains three Md5Hex calls: HA1 over
 * user, realm and password, HA2 over method and URI, and the response over both together with the
 * nonce, count, client nonce and qop. Each quoted text goes through EscapeQuoted.
 */
#include "sock/http_digest.hpp"

#include <cctype>
#include <vector>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/system/errc.hpp>

#include "utility/digest.hpp"

namespace sock {
namespace {

using boost::system::errc::make_error_code;
namespace errc = boost::system::errc;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// RFC 9110 tchar.
bool IsTokenChar(char c) {
  // The cast to unsigned char is needed because passing a negative char value to std::isalnum is
  // undefined.
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
      return true;
    default:
      return false;
  }
}

// Names and tokens of the challenge are ASCII: compared case-insensitively in the classic locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return boost::algorithm::iequals(a, b, std::locale::classic());
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

struct Param {
  std::string name;
  std::string value;
};

// Reads `#auth-param` after the scheme: name "=" (token / quoted-string), separated by commas with
// optional blanks; empty list elements are allowed as in RFC 9110's list rule.
bool ParseParams(std::string_view text, std::vector<Param>& params) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (true) {
    while (i < n && (IsSpace(text[i]) || text[i] == ',')) ++i;
    if (i == n) return true;
    Param param;
    while (i < n && IsTokenChar(text[i])) param.name += text[i++];
    if (param.name.empty()) return false;
    const std::size_t name_end = i;
    while (i < n && IsSpace(text[i])) ++i;
    // A token not followed by "=" but by a blank or the end is the scheme of a further challenge in the
    // same field ("..., Basic realm=x"): this challenge's parameters end here.
    if (i == n || text[i] != '=') return i == n || i > name_end;
    ++i;
    while (i < n && IsSpace(text[i])) ++i;
    // Inside quotes a backslash keeps the next character as it is, so the quoted text a\"b yields
    // a"b. A backslash as the last character, or a missing closing quote, fails.
    if (i < n && text[i] == '"') {
      ++i;
      bool closed = false;
      while (i < n) {
        const char c = text[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          if (i == n) return false;
          param.value += text[i++];
        } else {
          param.value += c;
        }
      }
      if (!closed) return false;
    } else {
      while (i < n && IsTokenChar(text[i])) param.value += text[i++];
    }
    while (i < n && IsSpace(text[i])) ++i;
    // Only blanks may follow a value before the next comma, so "a=b c" fails.
    if (i < n && text[i] != ',') return false;
    // Duplicate names are all kept; Find returns the first of them.
    params.push_back(std::move(param));
  }
}

// This is a linear search with a case-insensitive name match, so "REALM" finds realm.
const Param* Find(const std::vector<Param>& params, std::string_view name) {
  for (const Param& param : params) {
    if (EqualsIgnoringCase(param.name, name)) return &param;
  }
  return nullptr;
}

// Each comma-separated element is trimmed of blanks and compared exactly: "auth-int, auth"
// matches, while "AUTH" and "auth-int" do not.
bool OffersAuth(std::string_view qop) {
  while (!qop.empty()) {
    const std::size_t comma = qop.find(',');
    if (Trim(qop.substr(0, comma)) == "auth") return true;
    if (comma == std::string_view::npos) break;
    qop.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

boost::system::error_code ParseDigestChallenge(std::string_view value, DigestChallenge& challenge) {
  value = Trim(value);
  std::size_t scheme_end = 0;
  while (scheme_end < value.size() && IsTokenChar(value[scheme_end])) ++scheme_end;
  // The scheme must equal Digest in any case and be followed by a blank or the end.
  // "Digest,realm=x" and "Digestx" are both refused as unsupported, not as malformed.
  if (!EqualsIgnoringCase(value.substr(0, scheme_end), "Digest") ||
      (scheme_end < value.size() && !IsSpace(value[scheme_end]))) {
    return make_error_code(errc::operation_not_supported);
  }
  std::vector<Param> params;
  // Parsing starts at the blank after the scheme; ParseParams skips it.
  if (!ParseParams(value.substr(scheme_end), params)) return make_error_code(errc::protocol_error);
  const Param* realm = Find(params, "realm");
  const Param* nonce = Find(params, "nonce");
  const Param* qop = Find(params, "qop");
  if (realm == nullptr || nonce == nullptr || qop == nullptr) return make_error_code(errc::protocol_error);
  if (!OffersAuth(qop->value)) return make_error_code(errc::operation_not_supported);
  DigestChallenge result;
  // The algorithm is checked only when present. It is kept with its original case so the answer
  // echoes it exactly.
  if (const Param* algorithm = Find(params, "algorithm")) {
    if (!EqualsIgnoringCase(algorithm->value, "MD5")) return make_error_code(errc::operation_not_supported);
    result.algorithm = algorithm->value;
  }
  if (const Param* opaque = Find(params, "opaque")) result.opaque = opaque->value;
  result.realm = realm->value;
  result.nonce = nonce->value;
  // This is fixed to "auth" rather than the proxy's list, because "auth" is the value hashed into
  // the response.
  result.qop = "auth";
  // The output is written only here, so on every error return the caller's challenge is left
  // untouched.
  challenge = std::move(result);
  return {};
}

std::string EscapeQuoted(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string BuildDigestAuthorization(const DigestChallenge& challenge, const std::string& method,
                                     const std::string& uri, const std::string& username, const std::string& password,
                                     const std::string& cnonce) {
  // The same string goes into the response hash and into nc=, so both always agree.
  static const std::string kNonceCount = "00000001";
  const std::string ha1 = utility::Md5Hex(username + ":" + challenge.realm + ":" + password);
  const std::string ha2 = utility::Md5Hex(method + ":" + uri);
  const std::string response =
      utility::Md5Hex(ha1 + ":" + challenge.nonce + ":" + kNonceCount + ":" + cnonce + ":" + challenge.qop + ":" + ha2);
  // The hashes use the raw texts, while the header carries escaped copies. qop and nc are written
  // unquoted.
  std::string value = "Digest realm=\"" + EscapeQuoted(challenge.realm) + "\", qop=" + challenge.qop + ", nonce=\"" +
                      EscapeQuoted(challenge.nonce) + "\", response=\"" + response + "\", username=\"" +
                      EscapeQuoted(username) + "\", uri=\"" + EscapeQuoted(uri) + "\", nc=" + kNonceCount +
                      ", cnonce=\"" + EscapeQuoted(cnonce) + "\"";
  if (challenge.opaque) value += ", opaque=\"" + EscapeQuoted(*challenge.opaque) + "\"";
  // The algorithm is appended unquoted, exactly as it was received.
  if (challenge.algorithm) value += ", algorithm=" + *challenge.algorithm;
  return value;
}

}  // namespace sock
