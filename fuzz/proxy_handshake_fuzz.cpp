// Fuzz target: the proxy handshakes (HTTP CONNECT with one Digest answer, SOCKS5 with its user name
// method and destination candidates) against a loopback peer that plays the proxy with the input's bytes.
//
// Input: byte 0 chooses the chain and its options (bit 0 SOCKS5, bit 1 credentials, bit 2 remote name
// resolution, bit 3 a destination name instead of an address); the rest is what the proxy sends, cut into
// writes at each "~~". The peer sends the next write whenever the client waits for input, and closes
// the connection when the writes run out. Everything runs on one thread: the peer is an acceptor on the
// client's io context, and names are resolved from a table, so an input always plays out the same way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "sock/tcp_socket.hpp"

namespace {

using boost::asio::ip::tcp;
using boost::system::error_code;

std::deque<std::string> SplitWrites(std::string_view text) {
  std::deque<std::string> writes;
  for (std::size_t cut; (cut = text.find("~~")) != std::string_view::npos; text.remove_prefix(cut + 2)) {
    writes.emplace_back(text.substr(0, cut));
  }
  writes.emplace_back(text);
  return writes;
}

// The proxy: accepts every connection, swallows what the client sends, and writes on request.
class Peer {
 public:
  Peer(boost::asio::io_context& io, std::deque<std::string> writes)
      : acceptor_(io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)), writes_(std::move(writes)) {
    Accept();
  }
  std::uint16_t Port() const { return acceptor_.local_endpoint().port(); }

  // Sends the next write on the newest connection, or closes it once the writes ran out. False when
  // there was nothing to do.
  bool Advance() {
    if (!connection_ || !connection_->is_open()) return false;
    error_code ignored;
    if (writes_.empty()) {
      connection_->close(ignored);
      return true;
    }
    boost::asio::write(*connection_, boost::asio::buffer(writes_.front()), ignored);
    writes_.pop_front();
    return true;
  }

 private:
  void Accept() {
    acceptor_.async_accept([this](const error_code& error, tcp::socket socket) {
      if (error) return;
      if (connection_) {
        error_code ignored;
        connection_->close(ignored);
      }
      connection_ = std::make_shared<tcp::socket>(std::move(socket));
      Drain(connection_);
      Accept();
    });
  }
  void Drain(const std::shared_ptr<tcp::socket>& socket) {
    socket->async_read_some(boost::asio::buffer(sink_), [this, socket](const error_code& error, std::size_t) {
      if (!error) Drain(socket);
    });
  }

  tcp::acceptor acceptor_;
  std::deque<std::string> writes_;
  std::shared_ptr<tcp::socket> connection_;
  char sink_[4096];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const bool socks = options & 1;
  const bool credentials = options & 2;
  const bool remotedns = options & 4;
  const bool name = options & 8;

  boost::asio::io_context io;
  Peer peer(io, SplitWrites(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)));
  auto socket = std::make_shared<sock::TcpSocket>(io);
  const tcp::endpoint proxy(boost::asio::ip::make_address("127.0.0.1"), peer.Port());
  socket->SetResolver([&io, proxy](const std::string& host, std::uint16_t port, sock::TcpSocket::ResolveDone done) {
    sock::TcpSocket::Endpoints endpoints;
    if (host == "proxy.test") {
      endpoints = {proxy};
    } else if (host == "camera.test") {
      // Two candidates, so that a refused destination makes the client ask for the next one.
      endpoints = {{boost::asio::ip::make_address("127.0.0.2"), port}, {boost::asio::ip::make_address("::1"), port}};
    }
    boost::asio::post(io, [done = std::move(done), endpoints] { done({}, endpoints); });
  });

  int calls = 0;
  error_code outcome;
  const std::string user = credentials ? "user" : "";
  const std::string password = credentials ? "secret" : "";
  const std::string destination = name ? "camera.test" : (remotedns ? "::1" : "127.0.0.1");
  if (socks) {
    socket->ConnectViaSocks5("proxy.test", 1080, destination, 443, remotedns, user, password,
                             [&](const error_code& error, const std::string&, std::uint16_t) {
                               ++calls;
                               outcome = error;
                             });
  } else {
    socket->ConnectViaHttpProxy("127.0.0.1", peer.Port(), destination, 443, user, password,
                                [&](const error_code& error) {
                                  ++calls;
                                  outcome = error;
                                });
  }

  // Whenever the client has nothing to do, the peer takes its next step; bounded, so that a client that
  // waits for ever shows up as a failure instead of a hang.
  for (int idle = 0; calls == 0 && idle < 100;) {
    if (io.poll() > 0) continue;
    if (peer.Advance()) continue;
    if (io.run_one_for(std::chrono::milliseconds(10)) == 0) ++idle;
  }
  if (calls != 1) std::abort();  // no outcome (a hang) or more than one
  if (std::getenv("TAVORIN_FUZZ_VERBOSE")) std::printf("outcome: %s\n", outcome.message().c_str());
  return 0;
}
