// The HTTP CONNECT chain against the scripted fake proxy and against squid with Digest authentication.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <boost/asio/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/system/errc.hpp>

#include "sock/tests/connect_runner.hpp"
#include "testing/proxy_fake.hpp"
#include "testing/proxy_launchers.hpp"
#include "utility/digest.hpp"

namespace {

using sock_test::NewSocket;
using sock_test::RunConnect;
using testing_support::ReadUntil;
using testing_support::ScriptedPeer;
using testing_support::Write;
namespace errc = boost::system::errc;
namespace http = boost::beast::http;

// Ends the header of a request or reply, so ReadUntil(kEnd) makes the peer wait for one whole
// CONNECT request.
constexpr const char* kEnd = "\r\n\r\n";
// A 407 carrying a 5-byte body: the client must consume the body before its second request, and
// must echo opaque back.
const std::string kDigest =
    "HTTP/1.1 407 Proxy Authentication Required\r\n"
    "Proxy-Authenticate: Digest realm=\"fake realm\", nonce=\"abc123\", qop=\"auth\", opaque=\"op\"\r\n"
    "Content-Length: 5\r\n\r\nsorry";
const std::string kOk = "HTTP/1.1 200 Connection established\r\n\r\n";

sock::ProxyParams HttpProxy(std::uint16_t port, std::string user = "user", std::string password = "pw") {
  return sock::ProxyParams(sock::PROXYTYPE_HTTP, "127.0.0.1", port, false, std::move(user), std::move(password));
}

// The value of a parameter in a Proxy-Authorization line, quotes included.
std::string AuthParam(const std::string& request, const std::string& name) {
  // The leading space keeps "nonce" from matching inside "cnonce"; the value runs to the next
  // comma or to the CR ending the header line, e.g. " nc=00000001," gives "00000001".
  const auto start = request.find(" " + name + "=");
  if (start == std::string::npos) return "<missing>";
  const auto value = start + name.size() + 2;
  return request.substr(value, request.find_first_of(",\r", value) - value);
}

// Drops the first and last character; shorter strings come back as they are.
std::string Unquote(const std::string& text) { return text.size() >= 2 ? text.substr(1, text.size() - 2) : text; }

// Each case scripts the proxy's side of one connection and expects exactly one callback with the
// given error: 2xx succeeds, 403 or a second 407 is permission_denied, other statuses are
// connection_refused, a 407 without a usable challenge is protocol_error or
// operation_not_supported, and Beast's parse errors are passed on.
TEST(HttpProxy, RepliesOfTheProxy) {
  struct Case {
    const char* name;
    std::vector<ScriptedPeer::Script> scripts;
    boost::system::error_code error;
  };
  const auto refused = boost::system::errc::make_error_code(errc::connection_refused);
  const auto denied = boost::system::errc::make_error_code(errc::permission_denied);
  const auto proto = boost::system::errc::make_error_code(errc::protocol_error);
  const auto unsupported = boost::system::errc::make_error_code(errc::operation_not_supported);
  // Builds a script whose first request gets kDigest and whose answered request gets second_reply.
  const auto challenged = [](std::string second_reply) {
    return std::vector<ScriptedPeer::Script>{
        {ReadUntil(kEnd), Write(kDigest), ReadUntil(kEnd), Write(std::move(second_reply))}};
  };
  // One 9000-byte header field, expected to exceed the header limit the reply parser is given.
  const std::string big_header = "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(9000, 'a') + kEnd;
  // In "407 Basic then Digest" the first Proxy-Authenticate field decides, so a later Digest field
  // is not used; in "407 body in pieces" the second request may only follow once all 10 body bytes
  // arrived.
  const Case cases[] = {
      {"200", {{ReadUntil(kEnd), Write(kOk)}}, {}},
      {"403", {{ReadUntil(kEnd), Write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")}}, denied},
      {"302", {{ReadUntil(kEnd), Write("HTTP/1.1 302 Found\r\nLocation: /\r\nContent-Length: 100\r\n\r\n")}}, refused},
      {"502", {{ReadUntil(kEnd), Write("HTTP/1.1 502 Bad Gateway\r\n\r\n")}}, refused},
      {"407 without challenge", {{ReadUntil(kEnd), Write("HTTP/1.1 407 Auth\r\nContent-Length: 0\r\n\r\n")}}, proto},
      {"407 Basic",
       {{ReadUntil(kEnd),
         Write("HTTP/1.1 407 Auth\r\nProxy-Authenticate: Basic realm=\"x\"\r\nContent-Length: 0\r\n\r\n")}},
       unsupported},
      {"407 Basic then Digest",
       {{ReadUntil(kEnd),
         Write("HTTP/1.1 407 Auth\r\nProxy-Authenticate: Basic realm=\"x\"\r\n"
               "Proxy-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=auth\r\nContent-Length: 0\r\n\r\n")}},
       unsupported},
      {"407 without qop",
       {{ReadUntil(kEnd),
         Write(
             "HTTP/1.1 407 Auth\r\nProxy-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\nContent-Length: 0\r\n\r\n")}},
       proto},
      {"407 body in pieces then 200",
       {{ReadUntil(kEnd),
         Write("HTTP/1.1 407 Auth\r\nProxy-Authenticate: digest realm=r, nonce=n, qop=auth\r\nContent-Length: "
               "10\r\n\r\n12345"),
         Write("67890"), ReadUntil(kEnd), Write(kOk)}},
       {}},
      {"digest then 200", challenged(kOk), {}},
      {"digest then 407 again",
       challenged("HTTP/1.1 407 Auth\r\nProxy-Authenticate: Digest realm=\"r\", nonce=\"n2\", qop=auth\r\n\r\n"),
       denied},
      {"digest then 403", challenged("HTTP/1.1 403 Forbidden\r\n\r\n"), denied},
      {"digest then 500", challenged("HTTP/1.1 500 Oops\r\n\r\n"), refused},
      {"not HTTP", {{ReadUntil(kEnd), Write("SSH-2.0-OpenSSH_9.2\r\n\r\n")}}, http::error::bad_version},
      {"bad status", {{ReadUntil(kEnd), Write("HTTP/1.1 2x0 OK\r\n\r\n")}}, http::error::bad_status},
      {"oversized header", {{ReadUntil(kEnd), Write(big_header)}}, http::error::header_limit},
      {"closes at once", {{ReadUntil(kEnd), testing_support::CloseNow()}}, boost::asio::error::eof},
      {"closes inside the header",
       {{ReadUntil(kEnd), Write("HTTP/1.1 200 OK\r\nVia: x"), testing_support::CloseNow()}},
       boost::asio::error::eof},
      // The parser kept the unfinished chunk line; the close must not offer it the same bytes again.
      {"closes inside a chunked 407 body",
       {{ReadUntil(kEnd), Write("HTTP/1.1 407 X\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n"),
         testing_support::CloseNow()}},
       boost::asio::error::eof},
      {"closes inside the second reply",
       {{ReadUntil(kEnd), Write(kDigest), ReadUntil(kEnd), Write("HTTP/1.1 200 OK\r\nVia: x"),
         testing_support::CloseNow()}},
       boost::asio::error::eof},
  };
  // A fresh peer and io context per case; the destination only appears in the CONNECT line sent to
  // the proxy.
  for (const auto& c : cases) {
    ScriptedPeer peer(c.scripts);
    boost::asio::io_context io;
    // The fake proxy replies whatever its script says, so the destination name and port here do
    // not affect any case.
    const auto result = RunConnect(io, NewSocket(io), HttpProxy(peer.Port()), "localhost", 443);
    EXPECT_EQ(result.calls, 1) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name << ": " << result.error.message();
  }
}

// Without a challenge the first request is exactly the request line and a Host field naming the
// proxy, with no Proxy-Authorization.
TEST(HttpProxy, RequestWithoutChallengeCarriesNoCredentials) {
  ScriptedPeer peer({{ReadUntil(kEnd), Write(kOk)}});
  boost::asio::io_context io;
  const auto result = RunConnect(io, NewSocket(io), HttpProxy(peer.Port()), "server.test", 8443);
  ASSERT_FALSE(result.error) << result.error.message();
  // The Host field names the proxy's address and port, not the destination.
  EXPECT_EQ(peer.Received(0),
            "CONNECT server.test:8443 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.Port()) + kEnd);
}

// The IPv6 destination is bracketed in both the request line and the uri parameter; the quote in
// the username is escaped, while the colon in the password goes unchanged into the hash.
TEST(HttpProxy, DigestAnswerForAnIpv6Destination) {
  ScriptedPeer peer({{ReadUntil(kEnd), Write(kDigest), ReadUntil(kEnd), Write(kOk)}});
  boost::asio::io_context io;
  const auto result = RunConnect(io, NewSocket(io), HttpProxy(peer.Port(), "us\"er", "pa:ss"), "::1", 8443);
  ASSERT_FALSE(result.error) << result.error.message();
  const std::string both = peer.Received(0);
  // Both requests arrive on one connection, so Received(0) holds them back to back; the first ends
  // after kEnd, whose length is 4.
  const std::string first = both.substr(0, both.find(kEnd) + 4);
  const std::string second = both.substr(first.size());
  EXPECT_EQ(first, "CONNECT [::1]:8443 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.Port()) + kEnd);
  ASSERT_EQ(second.rfind("CONNECT [::1]:8443 HTTP/1.1\r\nHost: 127.0.0.1:", 0), 0u) << second;
  EXPECT_NE(
      second.find("\r\nProxy-Authorization: Digest realm=\"fake realm\", qop=auth, nonce=\"abc123\", response=\""),
      std::string::npos)
      << second;
  EXPECT_EQ(AuthParam(second, "username"), "\"us\\\"er\"");
  EXPECT_EQ(AuthParam(second, "uri"), "\"[::1]:8443\"");
  EXPECT_EQ(AuthParam(second, "nc"), "00000001");
  EXPECT_EQ(AuthParam(second, "opaque"), "\"op\"");
  // The client makes its own cnonce of 16 characters; it is read back from the request so the hash
  // can be recomputed.
  const std::string cnonce = Unquote(AuthParam(second, "cnonce"));
  EXPECT_EQ(cnonce.size(), 16u);
  // HA1 hashes user:realm:password with the raw, unescaped username, HA2 hashes method:uri, and
  // the response hashes HA1:nonce:nc:cnonce:qop:HA2.
  const auto ha1 = utility::Md5Hex("us\"er:fake realm:pa:ss");
  const auto ha2 = utility::Md5Hex("CONNECT:[::1]:8443");
  EXPECT_EQ(Unquote(AuthParam(second, "response")),
            utility::Md5Hex(ha1 + ":abc123:00000001:" + cnonce + ":auth:" + ha2));
}

// Bytes that come in the same write as the 200 header belong to the tunnel and must stay on the
// socket as buffered input rather than being dropped with the reply.
TEST(HttpProxy, TunnelBytesThatArriveWithTheReplyAreKept) {
  for (const bool challenged : {false, true}) {
    ScriptedPeer::Script script{ReadUntil(kEnd)};
    // In the challenged run the 200 is the second reply, read by the second parser from the same
    // buffer.
    if (challenged) script.insert(script.end(), {Write(kDigest), ReadUntil(kEnd)});
    script.push_back(Write(kOk + "server hello"));
    ScriptedPeer peer({script});
    boost::asio::io_context io;
    auto socket = NewSocket(io);
    const auto result = RunConnect(io, socket, HttpProxy(peer.Port()), "localhost", 443);
    ASSERT_FALSE(result.error) << result.error.message();
    // TakeBufferedInput hands the bytes over and empties the store, so a second look finds
    // nothing.
    EXPECT_EQ(socket->BufferedInput(), "server hello") << challenged;
    EXPECT_EQ(socket->TakeBufferedInput(), "server hello");
    EXPECT_EQ(socket->BufferedInput(), "");
  }
}

// FreeLoopbackPort gives a port with no listener, so the TCP refusal to the proxy itself is what
// reaches the callback.
TEST(HttpProxy, UnreachableProxyIsReported) {
  boost::asio::io_context io;
  const auto result = RunConnect(io, NewSocket(io), HttpProxy(testing_support::FreeLoopbackPort()), "localhost", 443);
  EXPECT_EQ(result.calls, 1);
  EXPECT_EQ(result.error, boost::asio::error::connection_refused);
}

// --- squid -------------------------------------------------------------------------------------------

bool WaitForLog(const testing_support::SquidProxy& squid, const std::string& text) {
  // Polls the access log every 20 ms, up to 250 times, about five seconds in all.
  for (int i = 0; i < 250; ++i) {
    if (squid.AccessLog().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Runs a real squid; Start returns an empty string on success and the failure text otherwise, and
// its parameters include the user, password and the echo port the tunnel may reach.
TEST(HttpProxySquid, DigestAuthenticatedTunnels) {
  testing_support::EchoServer echo(/*also_ipv6=*/true);
  testing_support::SquidProxy squid;
  const std::string failure = squid.Start({"alice", "alice secret", "tavorin test", {echo.Port()}});
  ASSERT_EQ(failure, "");
  std::vector<std::string> hosts{"127.0.0.1"};
  // ::1 is tried only when the echo server also listens on IPv6.
  if (echo.HasIpv6()) hosts.push_back("::1");
  for (const auto& host : hosts) {
    boost::asio::io_context io;
    auto socket = NewSocket(io);
    const auto result = RunConnect(io, socket, HttpProxy(squid.Port(), "alice", "alice secret"), host, echo.Port());
    ASSERT_FALSE(result.error) << host << ": " << result.error.message() << "\n" << squid.CacheLog();
    // Nothing arrives with squid's 200, so no tunnel bytes are buffered.
    EXPECT_EQ(socket->TakeBufferedInput(), "");
    EXPECT_EQ(sock_test::RoundTrip(io, *socket, "through squid to " + host), "through squid to " + host);
    // Closing ends the tunnel, which is when squid writes its log line.
    socket->Socket().close();
  }
  // squid logs a tunnel when it ends: the challenge was given and the user authenticated.
  EXPECT_TRUE(WaitForLog(squid, "alice")) << squid.AccessLog();
  // A TCP_DENIED/407 entry shows that squid challenged the first request before the user was let
  // through.
  EXPECT_NE(squid.AccessLog().find("TCP_DENIED/407"), std::string::npos) << squid.AccessLog();
}

// A wrong password and a destination port squid does not allow both end in permission_denied.
TEST(HttpProxySquid, Refusals) {
  testing_support::EchoServer echo;
  testing_support::SquidProxy squid;
  ASSERT_EQ(squid.Start({"alice", "alice secret", "tavorin test", {echo.Port()}}), "");
  struct Case {
    const char* name;
    std::string password;
    std::uint16_t port;
  };
  const Case cases[] = {
      {"wrong password", "not the secret", echo.Port()},
      {"destination not allowed", "alice secret", testing_support::FreeLoopbackPort()},
  };
  for (const auto& c : cases) {
    boost::asio::io_context io;
    const auto result =
        RunConnect(io, NewSocket(io), HttpProxy(squid.Port(), "alice", c.password), "127.0.0.1", c.port);
    EXPECT_EQ(result.calls, 1) << c.name;
    EXPECT_EQ(result.error, errc::permission_denied) << c.name << ": " << result.error.message();
  }
}

}  // namespace
