#pragma once
// Runs one connection attempt on a test's io context and collects what reached the callback.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "sock/tcp_socket.hpp"

namespace sock_test {

// Runs `io` until `done` holds; bounded so that a broken peer fails the test instead of hanging it.
inline bool RunUntil(boost::asio::io_context& io, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  io.restart();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) io.run_for(std::chrono::milliseconds(5));
  io.poll();
  return done();
}

struct ConnectResult {
  int calls = 0;
  boost::system::error_code error;
};

inline ConnectResult RunConnect(boost::asio::io_context& io, const std::shared_ptr<sock::TcpSocket>& socket,
                                const sock::ProxyParams& proxy, const std::string& host, std::uint16_t port) {
  auto result = std::make_shared<ConnectResult>();
  sock::Connect(socket, proxy, host, port,
                [result](const boost::system::error_code& error, const std::shared_ptr<sock::ConnectionBlock>&) {
                  ++result->calls;
                  result->error = error;
                });
  RunUntil(io, [&] { return result->calls > 0; });
  return *result;
}

// Sends `text` through the connected socket and returns what comes back in as many bytes (an echo
// server at the far end gives `text` again).
inline std::string RoundTrip(boost::asio::io_context& io, sock::TcpSocket& socket, const std::string& text) {
  auto reply = std::make_shared<std::string>(text.size(), '\0');
  auto finished = std::make_shared<bool>(false);
  boost::asio::async_write(socket.Socket(), boost::asio::buffer(text),
                           [](const boost::system::error_code&, std::size_t) {});
  boost::asio::async_read(socket.Socket(), boost::asio::buffer(*reply),
                          [reply, finished](const boost::system::error_code& error, std::size_t n) {
                            if (error) reply->resize(n);
                            *finished = true;
                          });
  RunUntil(io, [&] { return *finished; });
  return *reply;
}

inline std::shared_ptr<sock::TcpSocket> NewSocket(boost::asio::io_context& io) {
  return std::make_shared<sock::TcpSocket>(io);
}

}  // namespace sock_test
