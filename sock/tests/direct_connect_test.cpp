// Connecting without a proxy, and the connection block's gate.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <boost/asio/error.hpp>
#include <boost/system/errc.hpp>

#include "sock/tests/connect_runner.hpp"
#include "testing/proxy_fake.hpp"
#include "testing/proxy_process.hpp"

namespace {

using sock_test::NewSocket;
using sock_test::RunConnect;
using sock_test::RunUntil;
namespace errc = boost::system::errc;

TEST(DirectConnect, ReachesLiteralAndLocalhostDestinations) {
  testing_support::EchoServer echo;  // 127.0.0.1 only: "localhost" must not be resolved to ::1
  for (const char* host : {"127.0.0.1", "localhost", "LOCALHOST"}) {
    boost::asio::io_context io;
    auto socket = NewSocket(io);
    const auto result = RunConnect(io, socket, sock::ProxyParams(), host, echo.Port());
    ASSERT_EQ(result.calls, 1) << host;
    EXPECT_FALSE(result.error) << host << ": " << result.error.message();
    EXPECT_EQ(sock_test::RoundTrip(io, *socket, "ping"), "ping") << host;
    int nodelay = 0;
    socklen_t length = sizeof(nodelay);
    ::getsockopt(socket->Socket().native_handle(), IPPROTO_TCP, TCP_NODELAY, &nodelay, &length);
    EXPECT_EQ(nodelay, 1) << host;
  }
}

TEST(DirectConnect, RefusedAndInvalidAttemptsReportOnce) {
  const auto closed = testing_support::FreeLoopbackPort();
  boost::asio::io_context io;
  auto result = RunConnect(io, NewSocket(io), sock::ProxyParams(), "127.0.0.1", closed);
  EXPECT_EQ(result.calls, 1);
  EXPECT_EQ(result.error, boost::asio::error::connection_refused);

  result = RunConnect(io, NewSocket(io), sock::ProxyParams(), "LocalHost", closed);
  EXPECT_EQ(result.calls, 1);
  EXPECT_EQ(result.error, boost::asio::error::connection_refused);

  // Invalid parameters: the block comes back at once, the refusal only later from the io context.
  int calls = 0;
  boost::system::error_code error;
  auto socket = NewSocket(io);
  auto block = sock::Connect(socket, sock::ProxyParams(sock::PROXYTYPE_HTTP, "proxy", 0, false, "", ""), "127.0.0.1",
                             closed, [&](const boost::system::error_code& e, const auto&) {
                               ++calls;
                               error = e;
                             });
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(sock::IsConnectPending(block));
  RunUntil(io, [&] { return calls > 0; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(error, errc::invalid_argument);
  EXPECT_FALSE(socket->Socket().is_open());
  EXPECT_FALSE(sock::IsConnectPending(block));
}

TEST(DirectConnect, CancelStopsTheCallbackAndClosingAbortsTheAttempt) {
  testing_support::EchoServer echo;
  boost::asio::io_context io;
  int calls = 0;
  const auto count = [&](const boost::system::error_code&, const auto&) { ++calls; };

  // Cancelled during the resolution of a name, and during the connect to a literal.
  for (const char* host : {"LOCALHOST", "127.0.0.1"}) {
    std::weak_ptr<sock::ConnectionBlock> weak =
        sock::Connect(NewSocket(io), sock::ProxyParams(), host, echo.Port(), count);
    EXPECT_TRUE(sock::IsConnectPending(weak));
    sock::CancelConnect(weak);
    EXPECT_FALSE(sock::IsConnectPending(weak));
    io.restart();
    io.run_for(std::chrono::milliseconds(300));
    EXPECT_EQ(calls, 0) << host;
    EXPECT_TRUE(weak.expired()) << host << ": the steps of the attempt have let go of the block";
    EXPECT_FALSE(sock::IsConnectPending(weak));
  }

  // The owner closes the socket while the name is being resolved.
  boost::system::error_code error;
  auto socket = NewSocket(io);
  sock::Connect(socket, sock::ProxyParams(), "LOCALHOST", echo.Port(),
                [&](const boost::system::error_code& e, const auto&) {
                  ++calls;
                  error = e;
                });
  socket->Socket().close();
  RunUntil(io, [&] { return calls > 0; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(error, boost::asio::error::operation_aborted);
}

TEST(DirectConnect, CallbackMayCancelItsOwnBlock) {
  testing_support::EchoServer echo;
  boost::asio::io_context io;
  int calls = 0;
  sock::Connect(NewSocket(io), sock::ProxyParams(), "127.0.0.1", echo.Port(),
                [&](const boost::system::error_code&, const std::shared_ptr<sock::ConnectionBlock>& block) {
                  ++calls;
                  EXPECT_FALSE(sock::IsConnectPending(block));
                  sock::CancelConnect(block);  // recursive lock: must not deadlock
                });
  RunUntil(io, [&] { return calls > 0; });
  EXPECT_EQ(calls, 1);
}

// A name is resolved on a socket of its own, so an open socket fails it with "Already open"; "localhost"
// is never resolved and connects the open socket as it is. This holds on any host, whatever addresses
// its resolver gives "localhost".
TEST(DirectConnect, AnOpenSocketFailsANameAttemptButNotLocalhost) {
  testing_support::EchoServer echo;
  const struct {
    const char* host;
    boost::system::error_code error;
  } cases[] = {{"localhost", {}}, {"LOCALHOST", boost::asio::error::already_open}};
  for (const auto& c : cases) {
    boost::asio::io_context io;
    auto socket = NewSocket(io);
    socket->Socket().open(boost::asio::ip::tcp::v4());
    const auto result = RunConnect(io, socket, sock::ProxyParams(), c.host, echo.Port());
    EXPECT_EQ(result.calls, 1) << c.host;
    EXPECT_EQ(result.error, c.error) << c.host << ": " << result.error.message();
  }
}

}  // namespace
