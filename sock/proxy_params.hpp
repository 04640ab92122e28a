#pragma once
// Which proxy, if any, a TCP connection goes through, and the conversions of the proxy kind.
// Nothing here touches the network.
#include <cstdint>
#include <optional>
#include <string>

namespace sock {

enum PROXYTYPE : std::int32_t {
  PROXYTYPE_NONE = 0,
  PROXYTYPE_HTTP = 1,
  PROXYTYPE_SOCKS5 = 2,
};

class ProxyParams {
 public:
  ProxyParams();
  ProxyParams(PROXYTYPE type, std::string hostname, std::uint16_t port, bool remotedns, std::string username,
              std::string password);
  virtual ~ProxyParams();

  ProxyParams(const ProxyParams&) = default;
  ProxyParams& operator=(const ProxyParams&) = default;
  ProxyParams(ProxyParams&&) = default;
  ProxyParams& operator=(ProxyParams&&) = default;

  bool operator==(const ProxyParams& other) const;

  void Clear();
  // NONE is always valid; HTTP and SOCKS5 need a host and a non-zero port; any other type is invalid.
  bool IsValid() const;
  // "http://", "socks5://" or "socks5h://" (remote DNS), percent-encoded credentials, the host (an
  // IPv6 address bracketed) and the port; empty without a host or for PROXYTYPE_NONE.
  std::string ToProxyUrl() const;

  PROXYTYPE type_;
  std::string hostname_;  // a name, an IPv4 text or an IPv6 text (with or without brackets)
  std::uint16_t port_;
  bool remotedns_;        // SOCKS5 only: the proxy resolves destination names
  std::string username_;  // empty means none
  std::string password_;  // empty means none
};

// 1 gives HTTP, 2 gives SOCKS5, anything else NONE.
PROXYTYPE ToProxyType(int value);
// "HTTP", "socks5" or "none", compared ignoring case; any other text gives no value.
std::optional<PROXYTYPE> ParseProxyType(const std::string& text);
// "HTTP", "socks5", and "none" for NONE and every unknown value.
std::string ProxyTypeToString(PROXYTYPE type);

}  // namespace sock
