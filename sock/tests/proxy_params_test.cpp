#include "sock/proxy_params.hpp"

#include <gtest/gtest.h>

namespace {

using sock::ProxyParams;

TEST(ProxyParams, ValidityDependsOnTypeHostAndPort) {
  struct Case {
    ProxyParams params;
    bool valid;
  };
  const Case cases[] = {
      {ProxyParams(), true},
      {ProxyParams(sock::PROXYTYPE_HTTP, "proxy", 8080, false, "", ""), true},
      {ProxyParams(sock::PROXYTYPE_SOCKS5, "::1", 1080, true, "u", "p"), true},
      {ProxyParams(sock::PROXYTYPE_HTTP, "proxy", 0, false, "", ""), false},
      {ProxyParams(sock::PROXYTYPE_SOCKS5, "", 1080, false, "", ""), false},
      {ProxyParams(static_cast<sock::PROXYTYPE>(3), "proxy", 1080, false, "", ""), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.params.IsValid(), c.valid) << c.params.type_ << " " << c.params.hostname_ << ":" << c.params.port_;
  }
}

TEST(ProxyParams, ProxyTypeConversions) {
  EXPECT_EQ(sock::ParseProxyType("SOCKS5"), sock::PROXYTYPE_SOCKS5);
  EXPECT_EQ(sock::ParseProxyType("http"), sock::PROXYTYPE_HTTP);
  EXPECT_EQ(sock::ParseProxyType("NONE"), sock::PROXYTYPE_NONE);
  EXPECT_EQ(sock::ParseProxyType("hTtP"), sock::PROXYTYPE_HTTP);
  for (const char* refused : {"socks", "socks4", " http", "http ", ""}) {
    EXPECT_FALSE(sock::ParseProxyType(refused).has_value()) << '"' << refused << '"';
  }
  EXPECT_EQ(sock::ProxyTypeToString(sock::PROXYTYPE_NONE), "none");
  EXPECT_EQ(sock::ProxyTypeToString(static_cast<sock::PROXYTYPE>(7)), "none");
  EXPECT_EQ(sock::ProxyTypeToString(sock::PROXYTYPE_HTTP), "HTTP");
  EXPECT_EQ(sock::ProxyTypeToString(sock::PROXYTYPE_SOCKS5), "socks5");
  EXPECT_EQ(sock::ToProxyType(0), sock::PROXYTYPE_NONE);
  EXPECT_EQ(sock::ToProxyType(-1), sock::PROXYTYPE_NONE);
  EXPECT_EQ(sock::ToProxyType(1), sock::PROXYTYPE_HTTP);
  EXPECT_EQ(sock::ToProxyType(2), sock::PROXYTYPE_SOCKS5);
}

TEST(ProxyParams, ToProxyUrl) {
  struct Case {
    ProxyParams params;
    const char* url;
  };
  const Case cases[] = {
      {ProxyParams(sock::PROXYTYPE_HTTP, "10.1.2.3", 3128, false, "joe", ""), "http://joe@10.1.2.3:3128"},
      {ProxyParams(sock::PROXYTYPE_HTTP, "proxy", 3128, false, "a b", "p@ss:w"), "http://a%20b:p%40ss%3Aw@proxy:3128"},
      {ProxyParams(sock::PROXYTYPE_HTTP, "proxy", 3128, false, "", "secret"), "http://proxy:3128"},
      {ProxyParams(sock::PROXYTYPE_SOCKS5, "::1", 1080, true, "", ""), "socks5h://[::1]:1080"},
      {ProxyParams(sock::PROXYTYPE_SOCKS5, "[::1]", 1080, false, "", ""), "socks5://[::1]:1080"},
      {ProxyParams(sock::PROXYTYPE_SOCKS5, "proxy", 0, false, "", ""), "socks5://proxy"},
      {ProxyParams(sock::PROXYTYPE_NONE, "proxy", 3128, false, "", ""), ""},
      {ProxyParams(sock::PROXYTYPE_HTTP, "", 3128, false, "u", "p"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.params.ToProxyUrl(), c.url);
}

TEST(ProxyParams, EqualityAndClear) {
  const ProxyParams a(sock::PROXYTYPE_SOCKS5, "proxy", 1080, false, "u", "p");
  ProxyParams b(sock::PROXYTYPE_SOCKS5, "proxy", 1080, true, "u", "p");
  EXPECT_EQ(a, a);
  EXPECT_FALSE(a == b);
  b.Clear();
  EXPECT_EQ(b, ProxyParams());
}

}  // namespace
