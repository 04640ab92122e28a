// The SOCKS5 chain against the scripted fake proxy and against microsocks.
#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/system/errc.hpp>

#include "sock/tests/connect_runner.hpp"
#include "testing/proxy_fake.hpp"
#include "testing/proxy_launchers.hpp"

namespace {

using sock_test::NewSocket;
using sock_test::RunConnect;
using testing_support::Bytes;
using testing_support::ReadBytes;
using testing_support::ScriptedPeer;
using testing_support::Write;
namespace errc = boost::system::errc;

boost::system::error_code Errc(errc::errc_t value) { return boost::system::errc::make_error_code(value); }

const std::string kGreeting = Bytes({5, 2, 0, 2});
const std::string kNoAuth = Bytes({5, 0});
// CONNECT to 127.0.0.1:443.
const std::string kRequest = Bytes({5, 1, 0, 1, 127, 0, 0, 1, 1, 187});
const std::string kBoundV4 = Bytes({5, 0, 0, 1, 10, 1, 2, 3, 0x1F, 0x90});

ScriptedPeer::Script Answer(std::string reply) {
  return {ReadBytes(4), Write(kNoAuth), ReadBytes(kRequest.size()), Write(std::move(reply))};
}

struct SocksResult {
  int calls = 0;
  boost::system::error_code error;
  std::string address;
  std::uint16_t port = 0;
};

SocksResult RunSocks(std::uint16_t proxy_port, const std::string& host, bool remotedns = false,
                     const std::string& user = "", const std::string& password = "") {
  boost::asio::io_context io;
  auto socket = NewSocket(io);
  auto result = std::make_shared<SocksResult>();
  socket->ConnectViaSocks5("127.0.0.1", proxy_port, host, 443, remotedns, user, password,
                           [result](const boost::system::error_code& e, const std::string& a, std::uint16_t p) {
                             ++result->calls;
                             result->error = e;
                             result->address = a;
                             result->port = p;
                           });
  sock_test::RunUntil(io, [&] { return result->calls > 0; });
  return *result;
}

TEST(Socks5Proxy, RepliesOfTheProxy) {
  struct Case {
    const char* name;
    ScriptedPeer::Script script;
    boost::system::error_code error;
  };
  const auto auth = [](std::string reply) {
    return ScriptedPeer::Script{
        ReadBytes(4),   Write(Bytes({5, 2})), ReadBytes(5), Write(std::move(reply)), ReadBytes(kRequest.size()),
        Write(kBoundV4)};
  };
  const Case cases[] = {
      {"no acceptable method", {ReadBytes(4), Write(Bytes({5, 0xFF}))}, Errc(errc::permission_denied)},
      {"SOCKS4 answer", {ReadBytes(4), Write(Bytes({4, 0}))}, Errc(errc::protocol_error)},
      {"GSSAPI chosen", {ReadBytes(4), Write(Bytes({5, 1}))}, Errc(errc::protocol_error)},
      {"credentials accepted", auth(Bytes({1, 0})), {}},
      {"credentials refused", auth(Bytes({1, 1})), Errc(errc::permission_denied)},
      {"sub-negotiation version", auth(Bytes({5, 0})), Errc(errc::protocol_error)},
      {"code 1", Answer(Bytes({5, 1, 0, 1, 0, 0, 0, 0, 0, 0})), Errc(errc::connection_refused)},
      {"code 2", Answer(Bytes({5, 2, 0, 1, 0, 0, 0, 0, 0, 0})), Errc(errc::permission_denied)},
      {"code 3", Answer(Bytes({5, 3, 0, 1, 0, 0, 0, 0, 0, 0})), Errc(errc::network_unreachable)},
      {"code 4", Answer(Bytes({5, 4, 0, 1, 0, 0, 0, 0, 0, 0})), Errc(errc::host_unreachable)},
      {"code 5", Answer(Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})), Errc(errc::connection_refused)},
      {"code 6", Answer(Bytes({5, 6, 0, 1, 0, 0, 0, 0, 0, 0})), Errc(errc::timed_out)},
      {"code 7", Answer(Bytes({5, 7, 0, 1, 0, 0, 0, 0, 0, 0})), Errc(errc::operation_not_supported)},
      {"code 8", Answer(Bytes({5, 8, 0, 1, 0, 0, 0, 0, 0, 0})), Errc(errc::address_family_not_supported)},
      {"code 9", Answer(Bytes({5, 9, 0, 1, 0, 0, 0, 0, 0, 0})), Errc(errc::connection_refused)},
      {"reply version", Answer(Bytes({4, 0, 0, 1, 0, 0, 0, 0, 0, 0})), Errc(errc::protocol_error)},
      {"reserved byte", Answer(Bytes({5, 0, 1, 1, 0, 0, 0, 0, 0, 0})), Errc(errc::protocol_error)},
      {"address type", Answer(Bytes({5, 0, 0, 2, 0, 0, 0, 0, 0, 0})), Errc(errc::protocol_error)},
      {"closes after the greeting", {ReadBytes(4), testing_support::CloseNow()}, boost::asio::error::eof},
      {"closes inside the reply", Answer(Bytes({5, 0, 0, 1, 127})), boost::asio::error::eof},
  };
  for (const auto& c : cases) {
    ScriptedPeer peer({c.script});
    const auto result = RunSocks(peer.Port(), "127.0.0.1", false, "u", "p");
    EXPECT_EQ(result.calls, 1) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name << ": " << result.error.message();
  }
}

TEST(Socks5Proxy, BoundAddressOfEachType) {
  struct Case {
    std::string reply;
    const char* address;
    std::uint16_t port;
  };
  const Case cases[] = {
      {kBoundV4, "10.1.2.3", 8080},
      {Bytes({5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 80}), "::1", 80},
      {Bytes({5, 0, 0, 3, 4}) + "gate" + Bytes({0x04, 0x00}), "gate", 1024},
  };
  for (const auto& c : cases) {
    ScriptedPeer peer({Answer(c.reply)});
    const auto result = RunSocks(peer.Port(), "127.0.0.1");
    ASSERT_FALSE(result.error) << c.address << ": " << result.error.message();
    EXPECT_EQ(result.address, c.address);
    EXPECT_EQ(result.port, c.port);
  }
}

TEST(Socks5Proxy, RequestBytes) {
  const std::string name255(255, 'n');
  struct Case {
    std::string host;
    bool remotedns;
    std::string request;
  };
  const Case cases[] = {
      {"127.0.0.1", false, kRequest},
      {"::1", true, Bytes({5, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 187})},
      {"localhost", true, Bytes({5, 1, 0, 3, 9}) + "localhost" + Bytes({1, 187})},
      {"localhost", false, kRequest},
      {name255, true, Bytes({5, 1, 0, 3, 255}) + name255 + Bytes({1, 187})},
  };
  for (const auto& c : cases) {
    ScriptedPeer peer({{ReadBytes(4), Write(kNoAuth), ReadBytes(c.request.size()), Write(kBoundV4)}});
    const auto result = RunSocks(peer.Port(), c.host, c.remotedns);
    ASSERT_FALSE(result.error) << c.host << ": " << result.error.message();
    EXPECT_EQ(peer.Received(0), kGreeting + c.request) << c.host;
  }
}

TEST(Socks5Proxy, EmptyCredentialsAreOfferedWhenAsked) {
  ScriptedPeer peer({{ReadBytes(4), Write(Bytes({5, 2})), ReadBytes(3), Write(Bytes({1, 0})),
                      ReadBytes(kRequest.size()), Write(kBoundV4)}});
  const auto result = RunSocks(peer.Port(), "127.0.0.1");
  ASSERT_FALSE(result.error) << result.error.message();
  EXPECT_EQ(peer.Received(0), kGreeting + Bytes({1, 0, 0}) + kRequest);
}

TEST(Socks5Proxy, OverlongNamesAndCredentialsAreRefused) {
  {
    ScriptedPeer peer({{ReadBytes(4), Write(kNoAuth)}});
    const auto result = RunSocks(peer.Port(), std::string(256, 'n'), true);
    EXPECT_EQ(result.error, errc::invalid_argument);
    EXPECT_EQ(peer.Accepted(), 0u);
  }
  {
    // Found out after connecting to the proxy, before the greeting.
    ScriptedPeer peer({{ReadBytes(4), Write(kNoAuth)}});
    const auto result = RunSocks(peer.Port(), "127.0.0.1", false, std::string(256, 'u'), "p");
    EXPECT_EQ(result.error, errc::invalid_argument);
    EXPECT_EQ(peer.Received(0), "");
  }
}

TEST(Socks5Proxy, ConnectDeliversThroughTheBlock) {
  ScriptedPeer peer({Answer(Bytes({5, 2, 0, 1, 0, 0, 0, 0, 0, 0}))});
  boost::asio::io_context io;
  const auto result = RunConnect(io, NewSocket(io),
                                 sock::ProxyParams(sock::PROXYTYPE_SOCKS5, "[127.0.0.1]", peer.Port(), false, "", ""),
                                 "127.0.0.1", 443);
  EXPECT_EQ(result.calls, 1);
  EXPECT_EQ(result.error, errc::permission_denied);
}

// --- microsocks --------------------------------------------------------------------------------------

sock::ProxyParams Socks(std::uint16_t port, bool remotedns, std::string user = "", std::string password = "") {
  return sock::ProxyParams(sock::PROXYTYPE_SOCKS5, "127.0.0.1", port, remotedns, std::move(user), std::move(password));
}

TEST(Socks5ProxyMicrosocks, TunnelsWithAndWithoutAuthentication) {
  testing_support::EchoServer echo;
  testing_support::MicrosocksProxy open_proxy;
  ASSERT_EQ(open_proxy.Start(), "");
  testing_support::MicrosocksProxy auth_proxy;
  ASSERT_EQ(auth_proxy.Start("bob", "bob secret"), "");
  struct Case {
    const char* name;
    sock::ProxyParams proxy;
    const char* host;
  };
  const Case cases[] = {
      {"no authentication, literal", Socks(open_proxy.Port(), false), "127.0.0.1"},
      {"password, local resolution", Socks(auth_proxy.Port(), false, "bob", "bob secret"), "localhost"},
      {"password, remote resolution", Socks(auth_proxy.Port(), true, "bob", "bob secret"), "localhost"},
  };
  for (const auto& c : cases) {
    boost::asio::io_context io;
    auto socket = NewSocket(io);
    const auto result = RunConnect(io, socket, c.proxy, c.host, echo.Port());
    ASSERT_FALSE(result.error) << c.name << ": " << result.error.message();
    EXPECT_EQ(sock_test::RoundTrip(io, *socket, c.name), c.name);
  }
}

TEST(Socks5ProxyMicrosocks, Refusals) {
  testing_support::EchoServer echo;
  testing_support::MicrosocksProxy proxy;
  ASSERT_EQ(proxy.Start("bob", "bob secret"), "");
  struct Case {
    const char* name;
    sock::ProxyParams proxy;
    std::uint16_t port;
    boost::system::error_code error;
  };
  const Case cases[] = {
      {"wrong password", Socks(proxy.Port(), false, "bob", "guess"), echo.Port(), Errc(errc::permission_denied)},
      {"no credentials", Socks(proxy.Port(), false), echo.Port(), Errc(errc::permission_denied)},
      {"unreachable destination", Socks(proxy.Port(), false, "bob", "bob secret"), testing_support::FreeLoopbackPort(),
       Errc(errc::connection_refused)},
  };
  for (const auto& c : cases) {
    boost::asio::io_context io;
    const auto result = RunConnect(io, NewSocket(io), c.proxy, "127.0.0.1", c.port);
    EXPECT_EQ(result.calls, 1) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name << ": " << result.error.message();
  }
}

}  // namespace
