/*
 * Holds one proxy choice and converts it. Equality compares all six fields, and Clear returns to
 * the default NONE state. IsValid checks only the fields the type needs, and ToProxyUrl writes
 * them as a URL. The free functions map integers and texts to PROXYTYPE and back.
 */
#include "sock/proxy_params.hpp"

#include <locale>

#include <boost/algorithm/string/predicate.hpp>

#include "utility/encoding.hpp"

namespace sock {

ProxyParams::ProxyParams() : type_(PROXYTYPE_NONE), port_(0), remotedns_(false) {}

ProxyParams::ProxyParams(PROXYTYPE type, std::string hostname, std::uint16_t port, bool remotedns, std::string username,
                         std::string password)
    : type_(type),
      hostname_(std::move(hostname)),
      port_(port),
      remotedns_(remotedns),
      username_(std::move(username)),
      password_(std::move(password)) {}

ProxyParams::~ProxyParams() = default;

bool ProxyParams::operator==(const ProxyParams& other) const {
  return type_ == other.type_ && hostname_ == other.hostname_ && port_ == other.port_ &&
         remotedns_ == other.remotedns_ && username_ == other.username_ && password_ == other.password_;
}

// Clear assigns a default-constructed object: type NONE, port 0, remote DNS off and empty texts.
void ProxyParams::Clear() { *this = ProxyParams(); }

bool ProxyParams::IsValid() const {
  switch (type_) {
    case PROXYTYPE_NONE:
      return true;
    case PROXYTYPE_HTTP:
    case PROXYTYPE_SOCKS5:
      return !hostname_.empty() && port_ != 0;
  }
  // This is reached for enum values outside the three named ones, such as PROXYTYPE cast from 7.
  return false;
}

std::string ProxyParams::ToProxyUrl() const {
  // Without a host there is no URL, even for a valid type.
  if (hostname_.empty()) return {};
  std::string url;
  switch (type_) {
    case PROXYTYPE_HTTP:
      url = "http://";
      break;
    case PROXYTYPE_SOCKS5:
      url = remotedns_ ? "socks5h://" : "socks5://";
      break;
    default:
      return {};
  }
  if (!username_.empty()) {
    url += utility::UrlEncode(username_);
    // A password is written only after a user name. A password with an empty user name is dropped.
    if (!password_.empty()) {
      url += ':';
      url += utility::UrlEncode(password_);
    }
    url += '@';
  }
  // A host containing ':' that does not already start with '[' is treated as IPv6 and bracketed:
  // "::1" becomes "[::1]", while "[::1]" stays as it is.
  if (hostname_.find(':') != std::string::npos && hostname_.front() != '[') {
    url += '[' + hostname_ + ']';
  } else {
    url += hostname_;
  }
  // Port 0 leaves the port out of the URL.
  if (port_ != 0) url += ':' + std::to_string(port_);
  return url;
}

PROXYTYPE ToProxyType(int value) {
  switch (value) {
    case 1:
      return PROXYTYPE_HTTP;
    case 2:
      return PROXYTYPE_SOCKS5;
    default:
      return PROXYTYPE_NONE;
  }
}

std::optional<PROXYTYPE> ParseProxyType(const std::string& text) {
  using boost::algorithm::iequals;
  // These match the texts ProxyTypeToString writes, so its output parses back to the same type.
  if (iequals(text, "HTTP")) return PROXYTYPE_HTTP;
  if (iequals(text, "socks5")) return PROXYTYPE_SOCKS5;
  if (iequals(text, "none")) return PROXYTYPE_NONE;
  return std::nullopt;
}

std::string ProxyTypeToString(PROXYTYPE type) {
  switch (type) {
    case PROXYTYPE_HTTP:
      return "HTTP";
    case PROXYTYPE_SOCKS5:
      return "socks5";
    default:
      return "none";
  }
}

}  // namespace sock
