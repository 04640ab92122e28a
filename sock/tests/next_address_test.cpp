// The "try the next address" paths, with the resolution step handing in addresses of the test's own:
// the direct connect, the SOCKS5 proxy's addresses, and the SOCKS5 destination candidates.
#include <gtest/gtest.h>

#include <map>

#include <boost/asio/post.hpp>

#include "sock/tests/connect_runner.hpp"
#include "testing/proxy_fake.hpp"
#include "testing/proxy_process.hpp"

namespace {

using boost::asio::ip::make_address;
using boost::asio::ip::tcp;
using sock_test::NewSocket;
using testing_support::Bytes;
using testing_support::ReadBytes;
using testing_support::ScriptedPeer;
using testing_support::Write;

// Answers every name from a table, later on the io context; records the names asked for.
struct TableResolver {
  // A name missing from the table is answered with an empty list and no error.
  std::map<std::string, sock::TcpSocket::Endpoints> table;
  // Shared, so the copy captured by the installed resolver appends to the same vector the test
  // reads.
  std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();

  // Copies the table into the resolver; io is captured by reference and must outlive the socket's
  // use of it. Posting done defers the answer to the io context, as a real resolution would.
  void Install(boost::asio::io_context& io, sock::TcpSocket& socket) const {
    socket.SetResolver(
        [&io, table = table, asked = asked](const std::string& host, std::uint16_t, sock::TcpSocket::ResolveDone done) {
          asked->push_back(host);
          const auto found = table.find(host);
          auto endpoints = found == table.end() ? sock::TcpSocket::Endpoints{} : found->second;
          boost::asio::post(io, [done = std::move(done), endpoints = std::move(endpoints)] { done({}, endpoints); });
        });
  }
};

tcp::endpoint Loopback(std::uint16_t port) { return {make_address("127.0.0.1"), port}; }

// The first address refuses and the second reaches the echo server, so the connect moves on; the
// name is resolved just once.
TEST(NextAddress, DirectConnectTriesTheNextAddress) {
  testing_support::EchoServer echo;
  const auto closed = testing_support::FreeLoopbackPort();
  boost::asio::io_context io;
  auto socket = NewSocket(io);
  TableResolver resolver{{{"camera.test", {Loopback(closed), Loopback(echo.Port())}}}};
  resolver.Install(io, *socket);
  const auto result = sock_test::RunConnect(io, socket, sock::ProxyParams(), "camera.test", 80);
  ASSERT_EQ(result.calls, 1);
  ASSERT_FALSE(result.error) << result.error.message();
  EXPECT_EQ(sock_test::RoundTrip(io, *socket, "second"), "second");
  EXPECT_EQ(*resolver.asked, std::vector<std::string>{"camera.test"});
}

// When every address refuses, the last failure is reported; an empty list gives host_not_found.
TEST(NextAddress, DirectConnectReportsTheLastFailure) {
  const auto closed = testing_support::FreeLoopbackPort();
  boost::asio::io_context io;
  auto socket = NewSocket(io);
  TableResolver resolver{{{"camera.test", {Loopback(closed), Loopback(closed)}}, {"empty.test", {}}}};
  resolver.Install(io, *socket);
  auto result = sock_test::RunConnect(io, socket, sock::ProxyParams(), "camera.test", 80);
  EXPECT_EQ(result.error, boost::asio::error::connection_refused);
  socket = NewSocket(io);
  resolver.Install(io, *socket);
  result = sock_test::RunConnect(io, socket, sock::ProxyParams(), "empty.test", 80);
  EXPECT_EQ(result.error, boost::asio::error::host_not_found);
}

// The proxy's first address refuses; the second one takes the greeting. The proxy refuses the first
// destination candidate, and the client asks again for the second one on a fresh connection to the
// address that answered.
TEST(NextAddress, Socks5TriesTheProxysAddressesAndTheDestinationCandidates) {
  const std::string first = Bytes({5, 1, 0, 1, 127, 0, 0, 2, 1, 187});
  const std::string second = Bytes({5, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 187});
  ScriptedPeer peer(
      {{ReadBytes(4), Write(Bytes({5, 0})), ReadBytes(first.size()), Write(Bytes({5, 5, 0, 1}))},
       {ReadBytes(4), Write(Bytes({5, 0})), ReadBytes(second.size()), Write(Bytes({5, 0, 0, 1, 10, 0, 0, 9, 0, 80}))}});
  const auto closed = testing_support::FreeLoopbackPort();
  boost::asio::io_context io;
  auto socket = NewSocket(io);
  // remotedns is false, so the client resolves camera.test itself and turns its two addresses into
  // the destination candidates.
  TableResolver resolver{{{"proxy.test", {Loopback(closed), Loopback(peer.Port())}},
                          {"camera.test", {{make_address("127.0.0.2"), 443}, {make_address("::1"), 443}}}}};
  resolver.Install(io, *socket);
  int calls = 0;
  boost::system::error_code error;
  std::string bound;
  socket->ConnectViaSocks5("proxy.test", 1080, "camera.test", 443, /*remotedns=*/false, "", "",
                           [&](const boost::system::error_code& e, const std::string& address, std::uint16_t) {
                             ++calls;
                             error = e;
                             bound = address;
                           });
  sock_test::RunUntil(io, [&] { return calls > 0; });
  ASSERT_EQ(calls, 1);
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(bound, "10.0.0.9");
  // The refused proxy address never reaches the peer, so both accepted connections go to the
  // address that answered.
  EXPECT_EQ(peer.Accepted(), 2u);
  EXPECT_EQ(peer.Received(0), Bytes({5, 2, 0, 2}) + first);
  EXPECT_EQ(peer.Received(1), Bytes({5, 2, 0, 2}) + second);
  // The destination is resolved before the proxy's own name.
  EXPECT_EQ(*resolver.asked, (std::vector<std::string>{"camera.test", "proxy.test"}));
}

}  // namespace
