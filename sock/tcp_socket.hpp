#pragma once
// Opening the TCP connection of a client: directly, through an HTTP CONNECT proxy (with one Digest
// answer) or through a SOCKS5 proxy, all asynchronous on the socket's io context.
//
// `Connect` returns a `ConnectionBlock` at once and delivers the outcome later, at most once, through
// it; whoever holds the block can stop the callback from ever running (`CancelConnect`). Outcomes are
// Boost.System error codes. The layer's own failures are generic-category (errno) codes, compare them
// as `boost::system::errc` / `std::errc` values: EINVAL (invalid proxy parameters, overlong SOCKS5
// names or credentials), EACCES (the proxy refused the credentials or the destination), EPROTO (a reply
// that breaks its protocol), EOPNOTSUPP (an authentication the client cannot answer), ECONNREFUSED,
// ENETUNREACH, EHOSTUNREACH, ETIMEDOUT, EAFNOSUPPORT (SOCKS5 reply codes; any other HTTP status).
// Errors of the system, of asio (`boost::asio::error::operation_aborted` when the owner closed the
// socket during an attempt, `host_not_found`, `eof`) and of the HTTP reader (`boost::beast::http::error`,
// for instance `header_limit` for a reply header over 8192 bytes) are passed on unchanged.
// A step that throws ends the attempt with utility::ThrownError's code of it (utility::ThrownCategory()):
// "std::bad_alloc", or "MD5 is not available from OpenSSL's providers" when a Digest challenge cannot be
// answered; nothing more is sent to the proxy then.
//
// Bytes after the proxy's reply: an HTTP proxy may send the first bytes of the tunnel in the same
// segment as its "200" reply header. They are not dropped: on success they are kept in the
// `TcpSocket` (`BufferedInput`) and whoever reads the connection next must consume them before
// reading from the socket (`TakeBufferedInput`). Direct and SOCKS5 connections never leave any.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "lockscope/lockscope.hpp"
#include "sock/proxy_params.hpp"

namespace sock {

// The result gate of one connection attempt.
class ConnectionBlock {
 public:
  ConnectionBlock();
  explicit ConnectionBlock(bool pending);

  bool pending_;            // true until the result is delivered or the attempt is cancelled
  lockscope::Mutex mutex_;  // guards pending_ and the call of the callback
};

using ConnectCallback = std::function<void(const boost::system::error_code&, const std::shared_ptr<ConnectionBlock>&)>;
using HttpProxyCallback = std::function<void(const boost::system::error_code&)>;
// Error, the address the proxy reports as bound, and its port.
using Socks5Callback = std::function<void(const boost::system::error_code&, const std::string&, std::uint16_t)>;

struct HTTPPARAMS {
  std::string proxyhostname;
  std::uint16_t proxyport = 0;
  std::string hostname;  // destination, as the caller gave it
  std::uint16_t port = 0;
  std::string username;
  std::string password;
};

// One SOCKS5 destination candidate.
struct DESTADDRESS {
  std::uint8_t type = 0;              // 1 IPv4, 3 domain name, 4 IPv6
  std::vector<std::uint8_t> address;  // the wire bytes after the type (a name has its length byte first)
  std::uint16_t port = 0;             // host order
};

struct SOCKSPARAMS {
  std::optional<std::string> username;
  std::optional<std::string> password;
};

class TcpSocket : public std::enable_shared_from_this<TcpSocket> {
 public:
  using Endpoints = std::vector<boost::asio::ip::tcp::endpoint>;
  using ResolveDone = std::function<void(const boost::system::error_code&, Endpoints)>;
  // The name resolution step: finds the addresses of `host`:`port`, in the order to try them, and hands
  // them to `done` later on a thread of the socket's io context (never from inside the call).
  using Resolver = std::function<void(const std::string& host, std::uint16_t port, ResolveDone done)>;

  explicit TcpSocket(boost::asio::io_context& io);
  explicit TcpSocket(const boost::asio::any_io_executor& executor);
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  boost::asio::ip::tcp::socket& Socket() { return socket_; }

  // Replaces the system's resolver for the following attempts (tests hand in addresses of their own).
  void SetResolver(Resolver resolver) { resolver_ = std::move(resolver); }

  // Tunnel bytes that arrived together with the proxy's reply (see the top of this file).
  const std::string& BufferedInput() const { return buffered_input_; }
  std::string TakeBufferedInput();

  // Delivery: calls `callback` with `error` and the block if the block is still pending, under its
  // mutex, and marks it done.
  void Finish(const std::shared_ptr<ConnectionBlock>& block, const ConnectCallback& callback,
              const boost::system::error_code& error);

  // The proxy chains. `gate`, when given, is checked after each resolution: a cancelled attempt stops
  // there without calling back.
  void ConnectViaHttpProxy(const std::string& proxyhostname, std::uint16_t proxyport, const std::string& hostname,
                           std::uint16_t port, const std::string& username, const std::string& password,
                           HttpProxyCallback callback, const std::shared_ptr<ConnectionBlock>& gate = nullptr);
  void ConnectViaSocks5(const std::string& proxyhostname, std::uint16_t proxyport, const std::string& hostname,
                        std::uint16_t port, bool remotedns, const std::string& username, const std::string& password,
                        Socks5Callback callback, std::shared_ptr<ConnectionBlock> gate = nullptr);

  // The direct path: "localhost" means 127.0.0.1, an IP literal is connected at once, anything else
  // is resolved and its addresses tried in order.
  void ConnectDirect(const std::string& hostname, std::uint16_t port, std::shared_ptr<ConnectionBlock> block,
                     ConnectCallback callback);

 private:
  struct EndpointList;
  struct HttpExchange;
  struct Socks5Exchange;
  using StepHandler = std::function<void(const boost::system::error_code&)>;

  // The one "resolve, try each address, set TCP_NODELAY" path of all three chains.
  void ConnectToHost(const std::string& host, std::uint16_t port, const std::shared_ptr<ConnectionBlock>& gate,
                     StepHandler done);
  void ResolveAndConnect(const std::string& host, std::uint16_t port, std::shared_ptr<ConnectionBlock> gate,
                         std::shared_ptr<EndpointList> list, StepHandler done);
  void Resolve(const std::string& host, std::uint16_t port, ResolveDone done);
  void HandleResolve(const boost::system::error_code& error, Endpoints endpoints,
                     const std::shared_ptr<ConnectionBlock>& gate, const std::shared_ptr<EndpointList>& list,
                     const StepHandler& done);
  void ConnectEndpointAt(const std::shared_ptr<EndpointList>& list, std::size_t index,
                         std::shared_ptr<ConnectionBlock> gate, StepHandler done);
  void HandleConnect(const boost::system::error_code& error, const std::shared_ptr<EndpointList>& list,
                     const std::shared_ptr<ConnectionBlock>& gate, const StepHandler& done);
  void HandleEndpointConnect(const boost::system::error_code& error, const StepHandler& done);
  void SetNoDelay();
  void OpenWithNoDelay(const boost::asio::ip::tcp::endpoint& endpoint);
  void Post(StepHandler done, const boost::system::error_code& error);

  // HTTP CONNECT.
  void SendConnectRequest(const boost::system::error_code& error, const std::shared_ptr<HttpExchange>& ex);
  void ReadReply(const std::shared_ptr<HttpExchange>& ex, StepHandler next);
  void HandleConnectRequestWritten(const boost::system::error_code& error, const std::shared_ptr<HttpExchange>& ex);
  void HandleConnectResponse(const boost::system::error_code& error, const std::shared_ptr<HttpExchange>& ex);
  void AnswerChallenge(const std::shared_ptr<HttpExchange>& ex);
  void HandleAuthRequestWritten(const boost::system::error_code& error, const std::shared_ptr<HttpExchange>& ex);
  void HandleAuthResponse(const boost::system::error_code& error, const std::shared_ptr<HttpExchange>& ex);
  void KeepBufferedInput(const std::shared_ptr<HttpExchange>& ex);

  // SOCKS5.
  void HandleDestinationResolve(const boost::system::error_code& error, const Endpoints& endpoints,
                                const std::shared_ptr<Socks5Exchange>& ex);
  void ResolveSocksProxy(const std::shared_ptr<Socks5Exchange>& ex);
  void HandleSocksProxyConnect(const boost::system::error_code& error, const std::shared_ptr<Socks5Exchange>& ex);
  void SendSocks5Greeting(const std::shared_ptr<Socks5Exchange>& ex);
  void HandleGreetingWritten(const boost::system::error_code& error, const std::shared_ptr<Socks5Exchange>& ex);
  void HandleMethodSelection(const boost::system::error_code& error, const std::shared_ptr<Socks5Exchange>& ex);
  void HandleAuthWritten(const boost::system::error_code& error, const std::shared_ptr<Socks5Exchange>& ex);
  void HandleAuthReply(const boost::system::error_code& error, const std::shared_ptr<Socks5Exchange>& ex);
  void SendSocksRequest(const std::shared_ptr<Socks5Exchange>& ex);
  void HandleSocksRequestWritten(const boost::system::error_code& error, const std::shared_ptr<Socks5Exchange>& ex);
  void HandleConnectReply(const boost::system::error_code& error, const std::shared_ptr<Socks5Exchange>& ex);
  void HandleReplyDomainLength(const boost::system::error_code& error, const std::shared_ptr<Socks5Exchange>& ex);
  void HandleReplyAddress(const boost::system::error_code& error, const std::shared_ptr<Socks5Exchange>& ex);
  void SocksRead(const std::shared_ptr<Socks5Exchange>& ex, std::size_t offset, std::size_t length,
                 void (TcpSocket::*next)(const boost::system::error_code&, const std::shared_ptr<Socks5Exchange>&));
  void SocksWrite(const std::shared_ptr<Socks5Exchange>& ex, std::size_t length,
                  void (TcpSocket::*next)(const boost::system::error_code&, const std::shared_ptr<Socks5Exchange>&));

  boost::asio::ip::tcp::socket socket_;
  std::string buffered_input_;
  Resolver resolver_;  // empty: the system's resolver
};

// Starts a connection attempt of `socket` (which must already be owned by a std::shared_ptr) to
// `hostname`:`port`, directly or through the proxy in `proxy`. Never calls `callback` itself: every
// result, an immediate refusal included, arrives later on a thread running the socket's io context.
std::shared_ptr<ConnectionBlock> Connect(const std::shared_ptr<TcpSocket>& socket, const ProxyParams& proxy,
                                         const std::string& hostname, std::uint16_t port, ConnectCallback callback);

// Marks the attempt done so that its callback never runs; operations in flight are not stopped.
void CancelConnect(const std::weak_ptr<ConnectionBlock>& block);
// Whether the attempt's result is still to be delivered; false once the block is gone.
bool IsConnectPending(const std::weak_ptr<ConnectionBlock>& block);

// The "host:port" text of an HTTP authority: an IPv6 address is put in brackets.
std::string HostPortText(const std::string& host, std::uint16_t port);

}  // namespace sock
