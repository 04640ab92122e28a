// The SOCKS5 chain (RFC 1928 with the user name and password method of RFC 1929).
#include <algorithm>
#include <array>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/errc.hpp>

#include "sock/address_text.hpp"
#include "sock/tcp_socket_detail.hpp"

namespace sock {

using boost::asio::ip::tcp;
using boost::system::error_code;
using boost::system::errc::make_error_code;
namespace errc = boost::system::errc;

namespace {

constexpr std::uint8_t kVersion = 5;
constexpr std::uint8_t kAuthVersion = 1;
constexpr std::uint8_t kMethodNone = 0;
constexpr std::uint8_t kMethodUserPassword = 2;
constexpr std::uint8_t kMethodNoneAcceptable = 0xFF;
constexpr std::uint8_t kCommandConnect = 1;
constexpr std::uint8_t kTypeIpv4 = 1;
constexpr std::uint8_t kTypeDomain = 3;
constexpr std::uint8_t kTypeIpv6 = 4;
// The largest value a one-byte length field holds. Longer names, user names and passwords are
// refused before sending.
constexpr std::size_t kMaxField = 255;
// Reply head: version, reply code, reserved byte and address type. The bound address and port are
// read after it at this offset.
constexpr std::size_t kReplyHead = 4;

// What a refusing reply code of the CONNECT reply means to the caller; codes not listed (1 general
// failure, 5 connection refused, unassigned ones) give ECONNREFUSED.
struct ReplyCodeError {
  std::uint8_t code;
  errc::errc_t error;
};
constexpr std::array<ReplyCodeError, 6> kReplyCodeErrors{{
    {2, errc::permission_denied},
    {3, errc::network_unreachable},
    {4, errc::host_unreachable},
    {6, errc::timed_out},
    {7, errc::operation_not_supported},
    {8, errc::address_family_not_supported},
}};

// How a step that threw ends the exchange.
template <class Exchange>
auto Fail(const std::shared_ptr<Exchange>& ex) {
  // Reports a thrown step the way every failure here is reported: an error with an empty address
  // and port 0.
  return [ex](const error_code& reason) { ex->callback(reason, std::string(), 0); };
}

// A linear lookup in kReplyCodeErrors: code 4 gives host_unreachable, while code 5 or 9 gives
// connection_refused.
error_code ReplyError(std::uint8_t code) {
  for (const auto& entry : kReplyCodeErrors) {
    if (entry.code == code) return make_error_code(entry.error);
  }
  return make_error_code(errc::connection_refused);
}

// Builds the request's address field: type 1 with 4 raw bytes for IPv4, or type 4 with 16 for
// IPv6, in the network order to_bytes returns. The port stays in host order.
DESTADDRESS CandidateFor(const boost::asio::ip::address& address, std::uint16_t port) {
  DESTADDRESS candidate;
  candidate.port = port;
  if (address.is_v4()) {
    const auto bytes = address.to_v4().to_bytes();
    candidate.type = kTypeIpv4;
    candidate.address.assign(bytes.begin(), bytes.end());
  } else {
    const auto bytes = address.to_v6().to_bytes();
    candidate.type = kTypeIpv6;
    candidate.address.assign(bytes.begin(), bytes.end());
  }
  return candidate;
}

}  // namespace

void TcpSocket::ConnectViaSocks5(const std::string& proxyhostname, std::uint16_t proxyport, const std::string& hostname,
                                 std::uint16_t port, bool remotedns, const std::string& username,
                                 const std::string& password, Socks5Callback callback,
                                 std::shared_ptr<ConnectionBlock> gate) {
  auto ex = std::make_shared<Socks5Exchange>();
  ex->credentials.username = username;
  ex->credentials.password = password;
  ex->proxyhostname = StripBrackets(proxyhostname);
  ex->proxyport = proxyport;
  ex->gate = std::move(gate);
  ex->callback = std::move(callback);
  // Errors found before any asynchronous step are posted to the socket's executor, so they reach
  // the callback from there rather than from inside this call.
  const auto fail_later = [this, ex](const error_code& error) {
    boost::asio::post(socket_.get_executor(), [ex, error] { ex->callback(error, std::string(), 0); });
  };

  // Opened first so that an owner closing the socket during a resolution is noticed afterwards.
  error_code error;
  socket_.open(tcp::v4(), error);
  if (error) return fail_later(error);

  // A destination IP literal becomes one binary candidate. With remotedns a name is sent for the
  // proxy to resolve; otherwise it is resolved here, and each address found becomes a candidate.
  if (const auto literal = ParseIpLiteral(hostname)) {
    ex->candidates.push_back(CandidateFor(*literal, port));
  } else if (hostname.size() > kMaxField) {
    return fail_later(make_error_code(errc::invalid_argument));
  } else if (remotedns) {
    DESTADDRESS candidate;
    candidate.type = kTypeDomain;
    // The domain form is one length byte followed by the name, so "ex.org" becomes 6 followed by
    // its six characters.
    candidate.address.resize(1 + hostname.size());
    candidate.address[0] = static_cast<std::uint8_t>(hostname.size());
    std::copy(hostname.begin(), hostname.end(), candidate.address.begin() + 1);
    candidate.port = port;
    ex->candidates.push_back(std::move(candidate));
  } else {
    // When resolving locally, the proxy is contacted only after HandleDestinationResolve has
    // gathered the candidates.
    Resolve(hostname, port, [self = shared_from_this(), ex](const error_code& e, const Endpoints& endpoints) {
      Guard(Fail(ex), [&] { self->HandleDestinationResolve(e, endpoints, ex); });
    });
    return;
  }
  ResolveSocksProxy(ex);
}

void TcpSocket::HandleDestinationResolve(const error_code& error, const Endpoints& endpoints,
                                         const std::shared_ptr<Socks5Exchange>& ex) {
  // A closed socket is checked before the resolver's own error and ends the chain as
  // operation_aborted.
  if (!socket_.is_open()) return ex->callback(boost::asio::error::operation_aborted, std::string(), 0);
  if (error) return ex->callback(error, std::string(), 0);
  for (const auto& endpoint : endpoints) ex->candidates.push_back(CandidateFor(endpoint.address(), endpoint.port()));
  // A resolution that succeeds with no addresses still ends the chain, as host_not_found.
  if (ex->candidates.empty()) return ex->callback(boost::asio::error::host_not_found, std::string(), 0);
  ResolveSocksProxy(ex);
}

void TcpSocket::ResolveSocksProxy(const std::shared_ptr<Socks5Exchange>& ex) {
  auto done = [self = shared_from_this(), ex](const error_code& error) { self->HandleSocksProxyConnect(error, ex); };
  // An address literal is the one address a resolver would give; a name ("localhost" included) is resolved.
  if (const auto literal = ParseIpLiteral(ex->proxyhostname)) {
    // The literal becomes the single proxy endpoint, at index 0.
    ex->proxy->endpoints.assign(1, tcp::endpoint(*literal, ex->proxyport));
    ConnectEndpointAt(ex->proxy, 0, ex->gate, std::move(done));
    return;
  }
  ResolveAndConnect(ex->proxyhostname, ex->proxyport, ex->gate, ex->proxy, std::move(done));
}

void TcpSocket::HandleSocksProxyConnect(const error_code& error, const std::shared_ptr<Socks5Exchange>& ex) {
  // A failed connection to the proxy ends the chain; success starts the greeting.
  if (error) return ex->callback(error, std::string(), 0);
  SendSocks5Greeting(ex);
}

// Writes the first length bytes of the exchange buffer, then calls the member function next with
// the result. Passing next lets each step name its successor.
void TcpSocket::SocksWrite(const std::shared_ptr<Socks5Exchange>& ex, std::size_t length,
                           void (TcpSocket::*next)(const error_code&, const std::shared_ptr<Socks5Exchange>&)) {
  boost::asio::async_write(socket_, boost::asio::buffer(ex->buffer.data(), length),
                           [self = shared_from_this(), ex, next](const error_code& error, std::size_t) {
                             Guard(Fail(ex), [&] { ((*self).*next)(error, ex); });
                           });
}

// Reads exactly length bytes into the buffer at offset. async_read completes only when all of them
// have arrived or an error has occurred.
void TcpSocket::SocksRead(const std::shared_ptr<Socks5Exchange>& ex, std::size_t offset, std::size_t length,
                          void (TcpSocket::*next)(const error_code&, const std::shared_ptr<Socks5Exchange>&)) {
  boost::asio::async_read(socket_, boost::asio::buffer(ex->buffer.data() + offset, length),
                          [self = shared_from_this(), ex, next](const error_code& error, std::size_t) {
                            Guard(Fail(ex), [&] { ((*self).*next)(error, ex); });
                          });
}

void TcpSocket::SendSocks5Greeting(const std::shared_ptr<Socks5Exchange>& ex) {
  // Each value goes behind a one-byte length in the RFC 1929 request, so an oversized one is
  // refused before anything is sent. An absent value counts as empty.
  if (ex->credentials.username.value_or("").size() > kMaxField ||
      ex->credentials.password.value_or("").size() > kMaxField) {
    return ex->callback(make_error_code(errc::invalid_argument), std::string(), 0);
  }
  // The buffer is sized and zeroed once here; every later step writes into it by index.
  ex->buffer.assign(Socks5Exchange::kBufferSize, 0);
  // Both methods are always offered; the proxy decides whether it wants credentials.
  const std::uint8_t greeting[] = {kVersion, 2, kMethodNone, kMethodUserPassword};
  std::copy(std::begin(greeting), std::end(greeting), ex->buffer.begin());
  SocksWrite(ex, sizeof(greeting), &TcpSocket::HandleGreetingWritten);
}

void TcpSocket::HandleGreetingWritten(const error_code& error, const std::shared_ptr<Socks5Exchange>& ex) {
  if (error) return ex->callback(error, std::string(), 0);
  SocksRead(ex, 0, 2, &TcpSocket::HandleMethodSelection);
}

void TcpSocket::HandleMethodSelection(const error_code& error, const std::shared_ptr<Socks5Exchange>& ex) {
  if (error) return ex->callback(error, std::string(), 0);
  // The proxy's answer is the version byte followed by the chosen method.
  if (ex->buffer[0] != kVersion) return ex->callback(make_error_code(errc::protocol_error), std::string(), 0);
  switch (ex->buffer[1]) {
    case kMethodNone:
      return SendSocksRequest(ex);
    case kMethodUserPassword: {
      const std::string username = ex->credentials.username.value_or("");
      const std::string password = ex->credentials.password.value_or("");
      std::size_t n = 0;
      // For user "ab" and password "c" this writes 1, 2, 'a', 'b', 1, 'c': six bytes.
      ex->buffer[n++] = kAuthVersion;
      ex->buffer[n++] = static_cast<std::uint8_t>(username.size());
      std::copy(username.begin(), username.end(), ex->buffer.data() + n);
      n += username.size();
      ex->buffer[n++] = static_cast<std::uint8_t>(password.size());
      std::copy(password.begin(), password.end(), ex->buffer.data() + n);
      n += password.size();
      return SocksWrite(ex, n, &TcpSocket::HandleAuthWritten);
    }
    // 0xFF means the proxy accepts neither offered method. Any other unknown method is a protocol
    // error.
    case kMethodNoneAcceptable:
      return ex->callback(make_error_code(errc::permission_denied), std::string(), 0);
    default:
      return ex->callback(make_error_code(errc::protocol_error), std::string(), 0);
  }
}

void TcpSocket::HandleAuthWritten(const error_code& error, const std::shared_ptr<Socks5Exchange>& ex) {
  if (error) return ex->callback(error, std::string(), 0);
  SocksRead(ex, 0, 2, &TcpSocket::HandleAuthReply);
}

void TcpSocket::HandleAuthReply(const error_code& error, const std::shared_ptr<Socks5Exchange>& ex) {
  if (error) return ex->callback(error, std::string(), 0);
  if (ex->buffer[0] != kAuthVersion) return ex->callback(make_error_code(errc::protocol_error), std::string(), 0);
  // Any nonzero status means the login was refused.
  if (ex->buffer[1] != 0) return ex->callback(make_error_code(errc::permission_denied), std::string(), 0);
  SendSocksRequest(ex);
}

void TcpSocket::SendSocksRequest(const std::shared_ptr<Socks5Exchange>& ex) {
  if (ex->candidates.empty()) return ex->callback(boost::asio::error::host_not_found, std::string(), 0);
  // Each request uses up the front candidate, so a refusal can move on to the next one.
  const DESTADDRESS candidate = std::move(ex->candidates.front());
  ex->candidates.pop_front();
  std::size_t n = 0;
  ex->buffer[n++] = kVersion;
  ex->buffer[n++] = kCommandConnect;
  // Reserved byte, always zero.
  ex->buffer[n++] = 0;
  ex->buffer[n++] = candidate.type;
  std::copy(candidate.address.begin(), candidate.address.end(), ex->buffer.data() + n);
  n += candidate.address.size();
  // The port goes in network order: 443 gives 0x01 then 0xBB.
  ex->buffer[n++] = static_cast<std::uint8_t>(candidate.port >> 8);
  ex->buffer[n++] = static_cast<std::uint8_t>(candidate.port & 0xFF);
  SocksWrite(ex, n, &TcpSocket::HandleSocksRequestWritten);
}

void TcpSocket::HandleSocksRequestWritten(const error_code& error, const std::shared_ptr<Socks5Exchange>& ex) {
  if (error) return ex->callback(error, std::string(), 0);
  SocksRead(ex, 0, kReplyHead, &TcpSocket::HandleConnectReply);
}

void TcpSocket::HandleConnectReply(const error_code& error, const std::shared_ptr<Socks5Exchange>& ex) {
  if (error) return ex->callback(error, std::string(), 0);
  const auto& head = ex->buffer;
  if (head[0] != kVersion) return ex->callback(make_error_code(errc::protocol_error), std::string(), 0);
  if (head[1] != 0) {
    // Only the last candidate's refusal reaches the caller, mapped by ReplyError; earlier refusals
    // are not reported.
    if (ex->candidates.empty()) return ex->callback(ReplyError(head[1]), std::string(), 0);
    // Next candidate: a fresh connection to the proxy address that just answered.
    return ConnectEndpointAt(
        ex->proxy, ex->proxy->position, ex->gate,
        [self = shared_from_this(), ex](const error_code& e) { self->HandleSocksProxyConnect(e, ex); });
  }
  // A nonzero reserved byte in a success reply is a protocol error.
  if (head[2] != 0) return ex->callback(make_error_code(errc::protocol_error), std::string(), 0);
  ex->reply_type = head[3];
  switch (ex->reply_type) {
    case kTypeIpv4:
      // The bound address follows the head. IPv4 takes 4 bytes plus 2 for the port, IPv6 takes 16
      // plus 2, and a domain needs its length byte read first.
      return SocksRead(ex, kReplyHead, 4 + 2, &TcpSocket::HandleReplyAddress);
    case kTypeIpv6:
      return SocksRead(ex, kReplyHead, 16 + 2, &TcpSocket::HandleReplyAddress);
    case kTypeDomain:
      return SocksRead(ex, kReplyHead, 1, &TcpSocket::HandleReplyDomainLength);
    default:
      return ex->callback(make_error_code(errc::protocol_error), std::string(), 0);
  }
}

void TcpSocket::HandleReplyDomainLength(const error_code& error, const std::shared_ptr<Socks5Exchange>& ex) {
  if (error) return ex->callback(error, std::string(), 0);
  // Reads the name and the two port bytes right after the length byte: a length of 9 reads 11
  // bytes at offset 5.
  SocksRead(ex, kReplyHead + 1, std::size_t{ex->buffer[kReplyHead]} + 2, &TcpSocket::HandleReplyAddress);
}

void TcpSocket::HandleReplyAddress(const error_code& error, const std::shared_ptr<Socks5Exchange>& ex) {
  if (error) return ex->callback(error, std::string(), 0);
  // All three forms start at kReplyHead. length ends as the port's offset within bytes: 4, 16, or
  // the name length plus 1.
  const std::uint8_t* bytes = ex->buffer.data() + kReplyHead;
  std::string address;
  std::size_t length = 0;
  if (ex->reply_type == kTypeIpv4) {
    boost::asio::ip::address_v4::bytes_type v4;
    std::copy(bytes, bytes + v4.size(), v4.begin());
    address = boost::asio::ip::address_v4(v4).to_string();
    length = v4.size();
  } else if (ex->reply_type == kTypeIpv6) {
    boost::asio::ip::address_v6::bytes_type v6;
    std::copy(bytes, bytes + v6.size(), v6.begin());
    address = boost::asio::ip::address_v6(v6).to_string();
    length = v6.size();
  } else {
    length = bytes[0];
    address.assign(reinterpret_cast<const char*>(bytes + 1), length);
    length += 1;
  }
  // The port arrives big-endian: bytes 0x01, 0xBB give 443.
  const auto port = static_cast<std::uint16_t>((bytes[length] << 8) | bytes[length + 1]);
  // Success passes on the proxy's bound address as text, together with its port.
  ex->callback({}, address, port);
}

}  // namespace sock
