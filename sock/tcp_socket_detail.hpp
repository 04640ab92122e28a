#pragma once
// State of one connection attempt shared by the steps of the chains (internal to the library).
#include <array>
#include <optional>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "sock/tcp_socket.hpp"
#include "utility/thrown.hpp"

namespace sock {

// Runs one step of a connection attempt. A throw there (std::bad_alloc included) ends the attempt through
// `fail` with the reason (utility::ThrownError) instead of reaching the io context. `fail` reports an
// error only, which every chain does without allocating.
template <class Fail, class Step>
void Guard(const Fail& fail, Step&& step) noexcept {
  try {
    step();
  } catch (...) {
    fail(utility::ThrownError());
  }
}

// The resolved addresses of one host and the one being tried.
struct TcpSocket::EndpointList {
  std::vector<boost::asio::ip::tcp::endpoint> endpoints;
  std::size_t position = 0;
};

struct TcpSocket::HttpExchange {
  HTTPPARAMS params;
  HttpProxyCallback callback;
  std::string target;  // host:port, an IPv6 host bracketed
  boost::beast::http::request<boost::beast::http::empty_body> request;
  boost::beast::flat_buffer buffer;  // serves both replies
  bool new_bytes = false;            // the buffer holds bytes the current parser has not been offered yet
  std::optional<boost::beast::http::response_parser<boost::beast::http::string_body>> first;
  std::optional<boost::beast::http::response_parser<boost::beast::http::empty_body>> second;
};

struct TcpSocket::Socks5Exchange {
  static constexpr std::size_t kBufferSize = 65536;
  std::deque<DESTADDRESS> candidates;
  SOCKSPARAMS credentials;
  std::string proxyhostname;
  std::uint16_t proxyport = 0;
  std::shared_ptr<EndpointList> proxy = std::make_shared<EndpointList>();
  std::shared_ptr<ConnectionBlock> gate;
  Socks5Callback callback;
  std::vector<std::uint8_t> buffer;
  std::uint8_t reply_type = 0;
};

}  // namespace sock
