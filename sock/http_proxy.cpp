// The HTTP CONNECT chain: connect to the proxy, ask for a tunnel, answer one Digest challenge.
#include <boost/asio/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/system/errc.hpp>

#include "sock/address_text.hpp"
#include "sock/http_digest.hpp"
#include "sock/tcp_socket_detail.hpp"
#include "utility/random.hpp"

namespace sock {

namespace http = boost::beast::http;
using boost::system::error_code;
using boost::system::errc::make_error_code;
namespace errc = boost::system::errc;

namespace {

// Bytes asked for per read. A longer reply is read over several ReadReply rounds.
constexpr std::size_t kReadChunk = 4096;
// Length passed to GenerateRandomString for the cnonce of the Digest answer.
constexpr unsigned kClientNonceLength = 16;

// Feeds the buffered bytes to `parser`, consuming what it takes. After the header, body bytes are only
// fed when `want_body` says so; the rest stays in the buffer (for a "200": the first tunnel bytes).
// Call it only when bytes were added since the last call: the parser remembers how far it already looked
// and must not be handed the same bytes again.
template <typename Parser, typename WantBody>
error_code Feed(Parser& parser, boost::beast::flat_buffer& buffer, WantBody want_body) {
  // Loops because a single put may take only part of the buffered bytes, for example just the
  // header.
  while (buffer.size() > 0 && !parser.is_done()) {
    // Once the header is known, body bytes are fed only when want_body says so. Otherwise they
    // stay buffered.
    if (parser.is_header_done() && !want_body(parser)) break;
    error_code error;
    const std::size_t used = parser.put(buffer.data(), error);
    // Taken bytes are removed, so the buffer only ever holds bytes the parser has not seen.
    buffer.consume(used);
    // need_more leaves the rest buffered for the next read. A zero count without an error also
    // stops the loop, so it cannot spin.
    if (error == http::error::need_more) break;
    if (error) return error;
    if (used == 0) break;
  }
  return {};
}

http::request<http::empty_body> MakeConnectRequest(const std::string& target, const HTTPPARAMS& params) {
  // The request uses HTTP/1.1 with the destination as its target. Host names the proxy itself,
  // with brackets stripped before HostPortText.
  http::request<http::empty_body> request{http::verb::connect, target, 11};
  request.set(http::field::host, HostPortText(StripBrackets(params.proxyhostname), params.proxyport));
  // The connection stays open because it continues either as the tunnel or as the authenticated
  // retry.
  request.keep_alive(true);
  return request;
}

}  // namespace

void TcpSocket::ConnectViaHttpProxy(const std::string& proxyhostname, std::uint16_t proxyport,
                                    const std::string& hostname, std::uint16_t port, const std::string& username,
                                    const std::string& password, HttpProxyCallback callback,
                                    const std::shared_ptr<ConnectionBlock>& gate) {
  // One exchange is shared by every step of the chain. It holds the parameters, request, buffer
  // and both parsers across the asynchronous calls.
  auto ex = std::make_shared<HttpExchange>();
  ex->params = HTTPPARAMS{proxyhostname, proxyport, hostname, port, username, password};
  ex->callback = std::move(callback);
  // shared_from_this keeps the socket alive until each step has run.
  ConnectToHost(StripBrackets(proxyhostname), proxyport, gate,
                [self = shared_from_this(), ex](const error_code& error) { self->SendConnectRequest(error, ex); });
}

void TcpSocket::SendConnectRequest(const error_code& error, const std::shared_ptr<HttpExchange>& ex) {
  if (error) return ex->callback(error);
  // The target is stored because the authenticated retry reuses it, both as the request target and
  // as the Digest uri.
  ex->target = HostPortText(ex->params.hostname, ex->params.port);
  ex->request = MakeConnectRequest(ex->target, ex->params);
  // A new parser for the first reply.
  ex->first.emplace();
  http::async_write(socket_, ex->request, [self = shared_from_this(), ex](const error_code& e, std::size_t) {
    Guard(ex->callback, [&] { self->HandleConnectRequestWritten(e, ex); });
  });
}

void TcpSocket::ReadReply(const std::shared_ptr<HttpExchange>& ex, StepHandler next) {
  socket_.async_read_some(ex->buffer.prepare(kReadChunk),
                          [ex, next = std::move(next)](const error_code& error, std::size_t length) {
                            Guard(ex->callback, [&] {
                              ex->buffer.commit(length);
                              ex->new_bytes = length > 0;
                              next(error);
                            });
                          });
}

void TcpSocket::HandleConnectRequestWritten(const error_code& error, const std::shared_ptr<HttpExchange>& ex) {
  if (error) return ex->callback(error);
  ReadReply(ex, [self = shared_from_this(), ex](const error_code& e) { self->HandleConnectResponse(e, ex); });
}

void TcpSocket::HandleConnectResponse(const error_code& error, const std::shared_ptr<HttpExchange>& ex) {
  // A read that ended in an error may still have delivered bytes: they are judged first.
  auto& parser = *ex->first;
  // Only a 407 reply's body is read, so that the retry's reply starts right after it on the same
  // connection. For other statuses, the bytes after the header stay in the buffer.
  const auto wants_body = [](const auto& p) { return p.get().result_int() == 407; };
  if (ex->new_bytes) {
    if (const error_code parse_error = Feed(parser, ex->buffer, wants_body)) return ex->callback(parse_error);
  }
  const bool header_done = parser.is_header_done();
  const unsigned status = header_done ? parser.get().result_int() : 0;
  // Complete means the header has arrived, and for a 407 its body as well. A 407 whose body is
  // half read counts as incomplete and leads to another read.
  const bool complete = header_done && (status != 407 || parser.is_done());
  if (!complete) {
    // A read error ends the chain only while the reply is incomplete. A complete reply is acted on
    // even if the read that finished it failed.
    if (error) return ex->callback(error);
    return ReadReply(ex, [self = shared_from_this(), ex](const error_code& e) { self->HandleConnectResponse(e, ex); });
  }
  switch (status) {
    case 200:
      // Bytes after a 200 header belong to the tunnel.
      KeepBufferedInput(ex);
      return ex->callback({});
    case 403:
      return ex->callback(make_error_code(errc::permission_denied));
    case 407:
      return AnswerChallenge(ex);
    default:
      // Any status other than 200, 403 and 407 counts as a refused connection.
      return ex->callback(make_error_code(errc::connection_refused));
  }
}

void TcpSocket::AnswerChallenge(const std::shared_ptr<HttpExchange>& ex) {
  const auto& reply = ex->first->get();
  const auto field = reply.find(http::field::proxy_authenticate);
  // A 407 without a challenge field is a protocol error.
  if (field == reply.end()) return ex->callback(make_error_code(errc::protocol_error));
  DigestChallenge challenge;
  if (const error_code error = ParseDigestChallenge(field->value(), challenge)) return ex->callback(error);

  const std::string cnonce = utility::GenerateRandomString(kClientNonceLength);
  // The request is rebuilt from scratch, so it carries Host and the new Proxy-Authorization and
  // nothing from the first request.
  ex->request = MakeConnectRequest(ex->target, ex->params);
  ex->request.set(
      http::field::proxy_authorization,
      BuildDigestAuthorization(challenge, "CONNECT", ex->target, ex->params.username, ex->params.password, cnonce));
  ex->second.emplace();
  // skip(true) tells the parser the reply has no body, so only the header is awaited. Bytes after
  // it stay buffered for the tunnel.
  ex->second->skip(true);
  http::async_write(socket_, ex->request, [self = shared_from_this(), ex](const error_code& e, std::size_t) {
    Guard(ex->callback, [&] { self->HandleAuthRequestWritten(e, ex); });
  });
}

void TcpSocket::HandleAuthRequestWritten(const error_code& error, const std::shared_ptr<HttpExchange>& ex) {
  if (error) return ex->callback(error);
  // The first reply may already have brought (part of) the second one: new bytes to the second parser.
  ex->new_bytes = ex->buffer.size() > 0;
  // HandleAuthResponse is called directly with no error, so leftover bytes are parsed before any
  // read is started.
  HandleAuthResponse({}, ex);
}

void TcpSocket::HandleAuthResponse(const error_code& error, const std::shared_ptr<HttpExchange>& ex) {
  auto& parser = *ex->second;
  if (ex->new_bytes) {
    if (const error_code parse_error = Feed(parser, ex->buffer, [](const auto&) { return false; })) {
      return ex->callback(parse_error);
    }
  }
  if (!parser.is_header_done()) {
    if (error) return ex->callback(error);
    return ReadReply(ex, [self = shared_from_this(), ex](const error_code& e) { self->HandleAuthResponse(e, ex); });
  }
  switch (parser.get().result_int()) {
    case 200:
      KeepBufferedInput(ex);
      return ex->callback({});
    case 403:
    // A second 407 means the credentials were rejected; no further answer is attempted.
    case 407:
      return ex->callback(make_error_code(errc::permission_denied));
    default:
      return ex->callback(make_error_code(errc::connection_refused));
  }
}

void TcpSocket::KeepBufferedInput(const std::shared_ptr<HttpExchange>& ex) {
  // Every unread byte moves into buffered_input_ and the exchange buffer is emptied.
  const auto data = ex->buffer.data();
  buffered_input_.assign(static_cast<const char*>(data.data()), data.size());
  ex->buffer.consume(data.size());
}

}  // namespace sock
