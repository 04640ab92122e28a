#include "sock/tcp_socket.hpp"

#include <exception>
#include <mutex>
#include <utility>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/errc.hpp>

#include "sock/address_text.hpp"
#include "sock/tcp_socket_detail.hpp"

namespace sock {

using boost::asio::ip::tcp;
using boost::system::error_code;

ConnectionBlock::ConnectionBlock() : ConnectionBlock(false) {}

ConnectionBlock::ConnectionBlock(bool pending) : pending_(pending), mutex_("socket::ConnectionBlock::mutex_") {}

TcpSocket::TcpSocket(boost::asio::io_context& io) : socket_(io) {}

TcpSocket::TcpSocket(const boost::asio::any_io_executor& executor) : socket_(executor) {}

std::string TcpSocket::TakeBufferedInput() { return std::exchange(buffered_input_, std::string()); }

void TcpSocket::Finish(const std::shared_ptr<ConnectionBlock>& block, const ConnectCallback& callback,
                       const error_code& error) {
  std::lock_guard<lockscope::Mutex> lock(block->mutex_);
  if (!block->pending_) return;
  block->pending_ = false;
  callback(error, block);
}

void TcpSocket::SetNoDelay() {
  if (!socket_.is_open()) return;
  const int on = 1;
  // Best effort: a connection without the option still works, only with more latency.
  (void)::setsockopt(socket_.native_handle(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

void TcpSocket::OpenWithNoDelay(const tcp::endpoint& endpoint) {
  // The option is set before the connect starts, not after: once started, the connect may complete on
  // another thread of the io context, whose handler (or the owner's callback) may already use or close
  // the socket. A socket that is already open is connected as it is; when opening fails, the connect
  // opens it again itself and reports the error through its handler.
  error_code ignored;
  if (!socket_.is_open()) socket_.open(endpoint.protocol(), ignored);
  SetNoDelay();
}

void TcpSocket::Post(StepHandler done, const error_code& error) {
  boost::asio::post(socket_.get_executor(), [done = std::move(done), error] { Guard(done, [&] { done(error); }); });
}

// --- The shared connect path -------------------------------------------------------------------------

void TcpSocket::ConnectToHost(const std::string& host, std::uint16_t port, const std::shared_ptr<ConnectionBlock>& gate,
                              StepHandler done) {
  std::optional<boost::asio::ip::address> literal;
  if (host == "localhost") {
    literal = boost::asio::ip::address_v4::loopback();
  } else {
    literal = ParseIpLiteral(host);
  }
  if (literal) {
    const tcp::endpoint endpoint(*literal, port);
    OpenWithNoDelay(endpoint);
    socket_.async_connect(endpoint, [self = shared_from_this(), done = std::move(done)](const error_code& error) {
      Guard(done, [&] { self->HandleEndpointConnect(error, done); });
    });
    return;
  }
  // Opened before resolving so that an owner closing the socket meanwhile is noticed afterwards.
  error_code error;
  socket_.open(tcp::v4(), error);
  if (error) {
    Post(std::move(done), error);
    return;
  }
  ResolveAndConnect(host, port, gate, std::make_shared<EndpointList>(), std::move(done));
}

namespace {

// The resolver makes its results outside the handler: when that throws, the handler is dropped without
// running and the throw goes on to the io context. The resolution still ends, when its last copy is
// dropped that way, with a reason that says no more.
struct ResolveEnd {
  explicit ResolveEnd(TcpSocket::ResolveDone done) : done(std::move(done)) {}
  ResolveEnd(const ResolveEnd&) = delete;
  ResolveEnd& operator=(const ResolveEnd&) = delete;
  ~ResolveEnd() {
    if (ran || std::uncaught_exceptions() == 0) return;
    try {
      done(utility::MakeErrorCode(utility::Thrown::kUnknown), TcpSocket::Endpoints());
    } catch (...) {
    }
  }
  TcpSocket::ResolveDone done;
  bool ran = false;
};

}  // namespace

void TcpSocket::Resolve(const std::string& host, std::uint16_t port, ResolveDone done) {
  if (resolver_) return resolver_(host, port, std::move(done));
  auto resolver = std::make_shared<tcp::resolver>(socket_.get_executor());
  auto end = std::make_shared<ResolveEnd>(std::move(done));
  resolver->async_resolve(host, std::to_string(port), tcp::resolver::flags(),
                          [resolver, end](const error_code& error, const tcp::resolver::results_type& results) {
                            end->ran = true;
                            const auto& done = end->done;
                            Guard([&](const error_code& reason) { done(reason, Endpoints()); },
                                  [&] {
                                    Endpoints endpoints;
                                    for (const auto& entry : results) endpoints.push_back(entry.endpoint());
                                    done(error, std::move(endpoints));
                                  });
                          });
}

void TcpSocket::ResolveAndConnect(const std::string& host, std::uint16_t port, std::shared_ptr<ConnectionBlock> gate,
                                  std::shared_ptr<EndpointList> list, StepHandler done) {
  Resolve(host, port,
          [self = shared_from_this(), gate = std::move(gate), list = std::move(list), done = std::move(done)](
              const error_code& error, Endpoints endpoints) {
            Guard(done, [&] { self->HandleResolve(error, std::move(endpoints), gate, list, done); });
          });
}

void TcpSocket::HandleResolve(const error_code& error, Endpoints endpoints,
                              const std::shared_ptr<ConnectionBlock>& gate, const std::shared_ptr<EndpointList>& list,
                              const StepHandler& done) {
  if (!socket_.is_open()) return done(boost::asio::error::operation_aborted);
  if (error) return done(error);
  if (gate && !IsConnectPending(gate)) return;  // cancelled while resolving: connect nowhere
  list->endpoints = std::move(endpoints);
  if (list->endpoints.empty()) return done(boost::asio::error::host_not_found);
  ConnectEndpointAt(list, 0, gate, done);
}

void TcpSocket::ConnectEndpointAt(const std::shared_ptr<EndpointList>& list, std::size_t index,
                                  std::shared_ptr<ConnectionBlock> gate, StepHandler done) {
  list->position = index;
  error_code ignored;
  socket_.close(ignored);
  OpenWithNoDelay(list->endpoints[index]);
  socket_.async_connect(list->endpoints[index], [self = shared_from_this(), list, gate = std::move(gate),
                                                 done = std::move(done)](const error_code& error) {
    Guard(done, [&] { self->HandleConnect(error, list, gate, done); });
  });
}

void TcpSocket::HandleConnect(const error_code& error, const std::shared_ptr<EndpointList>& list,
                              const std::shared_ptr<ConnectionBlock>& gate, const StepHandler& done) {
  if (!socket_.is_open()) return done(error ? error : error_code(boost::asio::error::operation_aborted));
  if (error && list->position + 1 < list->endpoints.size()) {
    return ConnectEndpointAt(list, list->position + 1, gate, done);
  }
  done(error);
}

void TcpSocket::HandleEndpointConnect(const error_code& error, const StepHandler& done) {
  if (!socket_.is_open()) return done(error ? error : error_code(boost::asio::error::operation_aborted));
  done(error);
}

// --- The direct path and the entry points ------------------------------------------------------------

void TcpSocket::ConnectDirect(const std::string& hostname, std::uint16_t port, std::shared_ptr<ConnectionBlock> block,
                              ConnectCallback callback) {
  auto gate = block;
  ConnectToHost(hostname, port, gate,
                [self = shared_from_this(), block = std::move(block),
                 callback = std::move(callback)](const error_code& error) { self->Finish(block, callback, error); });
}

// The chains copy the callback, so that an attempt that cannot be started (no memory) still has it to
// report that through the block, like every other result.
std::shared_ptr<ConnectionBlock> Connect(const std::shared_ptr<TcpSocket>& socket, const ProxyParams& proxy,
                                         const std::string& hostname, std::uint16_t port, ConnectCallback callback) {
  auto block = std::make_shared<ConnectionBlock>(true);
  const auto finish_later = [&](const error_code& error) {
    boost::asio::post(socket->Socket().get_executor(),
                      [socket, block, callback, error] { socket->Finish(block, callback, error); });
  };
  if (!proxy.IsValid()) {
    finish_later(boost::system::errc::make_error_code(boost::system::errc::invalid_argument));
    return block;
  }
  try {
    switch (proxy.type_) {
      case PROXYTYPE_HTTP:
        socket->ConnectViaHttpProxy(
            proxy.hostname_, proxy.port_, hostname, port, proxy.username_, proxy.password_,
            [socket, block, callback](const error_code& error) { socket->Finish(block, callback, error); }, block);
        break;
      case PROXYTYPE_SOCKS5:
        socket->ConnectViaSocks5(
            proxy.hostname_, proxy.port_, hostname, port, proxy.remotedns_, proxy.username_, proxy.password_,
            [socket, block, callback](const error_code& error, const std::string&, std::uint16_t) {
              socket->Finish(block, callback, error);
            },
            block);
        break;
      default:
        socket->ConnectDirect(hostname, port, block, callback);
        break;
    }
  } catch (...) {
    finish_later(utility::ThrownError());
  }
  return block;
}

void CancelConnect(const std::weak_ptr<ConnectionBlock>& block) {
  if (auto strong = block.lock()) {
    std::lock_guard<lockscope::Mutex> lock(strong->mutex_);
    strong->pending_ = false;
  }
}

bool IsConnectPending(const std::weak_ptr<ConnectionBlock>& block) {
  auto strong = block.lock();
  if (!strong) return false;
  std::lock_guard<lockscope::Mutex> lock(strong->mutex_);
  return strong->pending_;
}

std::string HostPortText(const std::string& host, std::uint16_t port) {
  const bool bracket = host.find(':') != std::string::npos && (host.empty() || host.front() != '[');
  return (bracket ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace sock
