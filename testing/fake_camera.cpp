/*
 * Serves HTTP/1.1 on a loopback socket and answers each parsed request with a canned reply, so
 * ONVIF client code can be tested against it. Start binds a kernel-chosen port and starts an
 * accept thread, and each accepted connection runs Serve on its own thread. Serve applies the
 * optional HTTP authentication, then the WS-Security check, then picks a reply from the queue, the
 * handler or an empty envelope, records the request and writes the reply. One mutex guards the
 * queue, handler, recorded requests, open descriptors and stop flag. The condition variable wakes
 * WaitForRequests after each recorded request and wakes silent connections when Stop sets the
 * flag.
 */
#include "testing/fake_camera.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include <openssl/evp.h>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <pugixml.hpp>

namespace testing_support {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

std::string Base64(const unsigned char* data, std::size_t length) {
  // EVP_EncodeBlock writes 4 characters per started group of 3 bytes plus a terminating NUL, so a
  // 20-byte digest needs 4*7+1 = 29 bytes; it returns 28 and the resize drops the NUL.
  std::string out(4 * ((length + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(length));
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

// EVP_DecodeBlock takes only whole 4-character groups and counts 3 output bytes per group, padding
// included, so each trailing '=' is taken off afterwards: a one-group text ending in a single '='
// yields 3, then 2 bytes. Empty text or a length that is not a multiple of 4 gives nullopt.
std::optional<std::string> Unbase64(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  std::size_t size = static_cast<std::size_t>(n);
  if (text.size() >= 1 && text[text.size() - 1] == '=') --size;
  if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
  out.resize(size);
  return out;
}

// Lowercase hex, two characters per digest byte, so MD5 gives 32 characters; used for the HTTP
// Digest hashes and for the camera's nonce.
std::string DigestHex(const EVP_MD* md, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, md, nullptr);
  std::string hex;
  char byte[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(byte, sizeof(byte), "%02x", digest[i]);
    hex += byte;
  }
  return hex;
}

// Compares only the part after the last colon, so a child matches with any namespace prefix or
// none. The first match wins. An empty node comes back when nothing matches, and lookups on an
// empty node find nothing, so chained calls end in an empty node.
pugi::xml_node ChildByLocalName(const pugi::xml_node& node, const char* local) {
  for (const pugi::xml_node& child : node.children()) {
    const std::string name = child.name();
    const std::size_t colon = name.rfind(':');
    if ((colon == std::string::npos ? name : name.substr(colon + 1)) == local) return child;
  }
  return {};
}

// The parameters of a "Digest k=v, k=\"v\"" header value.
std::map<std::string, std::string> DigestParameters(const std::string& value) {
  std::map<std::string, std::string> params;
  // Parsing starts after the first space, which skips the scheme word; keys are taken as they
  // stand up to '=', and a later duplicate key overwrites an earlier one.
  std::size_t i = value.find(' ');
  while (i != std::string::npos && i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == ',')) ++i;
    const std::size_t eq = value.find('=', i);
    if (eq == std::string::npos) break;
    std::string key = value.substr(i, eq - i);
    std::string v;
    i = eq + 1;
    // A quoted value runs to the next unescaped quote, with a backslash taking the following
    // character literally; the ++i after the loop skips the closing quote. For `Digest
    // username="a", nc=00000001` the map becomes username → a, nc → 00000001.
    if (i < value.size() && value[i] == '"') {
      ++i;
      while (i < value.size() && value[i] != '"') {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        v += value[i++];
      }
      ++i;
    } else {
      while (i < value.size() && value[i] != ',') v += value[i++];
    }
    params[key] = v;
  }
  return params;
}

// Accepts only the exact 24-character form YYYY-MM-DDTHH:MM:SS.mmmZ. %n is not counted in sscanf's
// result, hence 8; the length checks reject trailing text and any other number of fraction digits,
// and z rejects offsets other than Z. Any rejection ends as kBadCreated.
std::optional<std::int64_t> ParseCreatedMs(const std::string& text) {
  int year, month, day, hour, minute, second, millis;
  char z = 0;
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c%n", &year, &month, &day, &hour, &minute, &second,
                  &millis, &z, &consumed) != 8 ||
      z != 'Z' || static_cast<std::size_t>(consumed) != text.size() || text.size() != 24) {
    return std::nullopt;
  }
  std::tm fields{};
  // timegm reads the fields as UTC, so the result is milliseconds since the epoch independent of
  // the machine's time zone.
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&fields)) * 1000 + millis;
}

}  // namespace

const char* ToString(WsseCheck check) {
  switch (check) {
    case WsseCheck::kAbsent:
      return "absent";
    case WsseCheck::kValid:
      return "valid";
    case WsseCheck::kBadUser:
      return "bad user";
    case WsseCheck::kBadDigest:
      return "bad digest";
    case WsseCheck::kBadCreated:
      return "bad Created";
    case WsseCheck::kMalformed:
      return "malformed";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

std::string Sha1Base64(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The raw digest, not its hex form, is encoded: a 20-byte SHA-1 becomes 28 Base64 characters,
  // the PasswordDigest format CheckWsse compares against.
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha1(), nullptr);
  return Base64(digest, length);
}

// Linear, case-insensitive scan returning the first match; a missing header and an empty one both
// give "", which HasHeader tells apart.
std::string CameraRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (boost::algorithm::iequals(key, name)) return value;
  }
  return {};
}

bool CameraRequest::HasHeader(const std::string& name) const {
  for (const auto& header : headers) {
    if (boost::algorithm::iequals(header.first, name)) return true;
  }
  return false;
}

FakeCamera::FakeCamera() : FakeCamera(Options{}) {}
FakeCamera::FakeCamera(Options options) : options_(std::move(options)) {
  // The nonce is the MD5 hex of 16 std::rand bytes, 32 characters, fixed for the camera's
  // lifetime; every Digest challenge carries it and CheckHttpAuth accepts only it.
  unsigned char random[16];
  for (unsigned char& c : random) c = static_cast<unsigned char>(std::rand());
  digestNonce_ = DigestHex(EVP_md5(), std::string(reinterpret_cast<char*>(random), sizeof(random)));
}

FakeCamera::~FakeCamera() { Stop(); }

std::string FakeCamera::Start() {
  // Port 0 lets the kernel choose a free port, read back by getsockname.
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return "socket failed";
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listenFd_, 128) != 0) {
    return "bind/listen on 127.0.0.1 failed";
  }
  socklen_t length = sizeof(address);
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The accept thread starts only after port_ is set, so Port and Url are valid once Start returns
  // "".
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return {};
}

void FakeCamera::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // stopping_ makes a second Stop return at once. Shutting down the listening socket makes the
    // blocked accept4 fail, and shutting down each open connection makes its blocked read in Serve
    // fail, so every thread can finish.
    if (stopping_ || listenFd_ < 0) return;
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
  }
  // Wakes connection threads parked on a Silence reply, which wait for stopping_.
  changed_.notify_all();
  // The accept thread is joined first because it is the only one that appends to
  // connectionThreads_; the list is then swapped out under the lock and joined outside it, since
  // each Serve thread takes mutex_ before it ends.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    threads.swap(connectionThreads_);
  }
  for (std::thread& thread : threads) thread.join();
  ::close(listenFd_);
}

std::string FakeCamera::Url(const std::string& path) const {
  // Before Start, port_ is 0 and the URL names port 0.
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void FakeCamera::QueueReply(CameraReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(reply));
}

void FakeCamera::SetHandler(std::function<CameraReply(const CameraRequest&)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<CameraRequest> FakeCamera::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t FakeCamera::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

std::size_t FakeCamera::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connectionCount_;
}

bool FakeCamera::WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns true once at least `count` requests are recorded, false when `limit` passes first;
  // Serve notifies after each request it records.
  return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

void FakeCamera::AcceptLoop() {
  for (;;) {
    // After each accept, stopping_ is checked under the lock, so a connection accepted while Stop
    // runs is closed instead of served, and a failed accept is retried unless the camera is
    // stopping.
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) continue;
    // connections_ holds the open descriptors Stop must shut down, while connectionCount_ counts
    // every accepted connection and is not lowered when one ends. The thread is created under the
    // lock so Stop's swap cannot miss it.
    connections_.insert(fd);
    ++connectionCount_;
    connectionThreads_.emplace_back([this, fd] { Serve(fd); });
  }
}

CameraReply FakeCamera::NextReply(const CameraRequest& request) {
  std::function<CameraReply(const CameraRequest&)> handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Queued replies are used oldest first and each only once; the handler is copied under the
    // lock and called outside it, so it may call QueueReply or Requests without blocking on the
    // non-recursive mutex.
    if (!queue_.empty()) {
      CameraReply reply = std::move(queue_.front());
      queue_.pop_front();
      return reply;
    }
    handler = handler_;
  }
  if (handler) return handler(request);
  return Soap("");
}

bool FakeCamera::CheckHttpAuth(const CameraRequest& request) const {
  const std::string value = request.Header("Authorization");
  // Basic compares the whole header with "Basic " plus Base64 of user:password.
  if (options_.httpAuth == HttpAuth::kBasicOnly) {
    const std::string expected = options_.username + ":" + options_.password;
    return value == "Basic " + Base64(reinterpret_cast<const unsigned char*>(expected.data()), expected.size());
  }
  if (!boost::algorithm::istarts_with(value, "Digest ")) return false;
  auto params = DigestParameters(value);
  // operator[] yields "" for any missing parameter, so a header lacking username, realm or nonce
  // fails here; only the camera's own nonce is accepted.
  if (params["username"] != options_.username || params["realm"] != options_.realm || params["nonce"] != digestNonce_) {
    return false;
  }
  // Standard Digest MD5: HA1 = MD5(user:realm:password), HA2 = MD5(method:uri); with qop the
  // response is MD5(HA1:nonce:nc:cnonce:qop:HA2), otherwise MD5(HA1:nonce:HA2). The uri parameter
  // must also equal the request target.
  const std::string ha1 = DigestHex(EVP_md5(), options_.username + ":" + options_.realm + ":" + options_.password);
  const std::string ha2 = DigestHex(EVP_md5(), request.method + ":" + params["uri"]);
  std::string expected;
  if (params.count("qop")) {
    expected = DigestHex(EVP_md5(), ha1 + ":" + params["nonce"] + ":" + params["nc"] + ":" + params["cnonce"] + ":" +
                                        params["qop"] + ":" + ha2);
  } else {
    expected = DigestHex(EVP_md5(), ha1 + ":" + params["nonce"] + ":" + ha2);
  }
  return params["response"] == expected && params["uri"] == request.target;
}

void FakeCamera::CheckWsse(CameraRequest& request) const {
  pugi::xml_document document;
  if (!document.load_string(request.body.c_str())) {
    request.wsse = WsseCheck::kMalformed;
    request.wsseDetail = "body is no XML";
    return;
  }
  // Header must be a direct child of Envelope and Security of Header, whatever their prefixes; any
  // missing level leaves token empty and the result is kAbsent.
  const pugi::xml_node header = ChildByLocalName(ChildByLocalName(document, "Envelope"), "Header");
  const pugi::xml_node token = ChildByLocalName(ChildByLocalName(header, "Security"), "UsernameToken");
  if (!token) {
    request.wsse = WsseCheck::kAbsent;
    return;
  }
  const pugi::xml_node password = ChildByLocalName(token, "Password");
  const std::string user = ChildByLocalName(token, "Username").text().get();
  const std::string digest = password.text().get();
  const std::string nonce_text = ChildByLocalName(token, "Nonce").text().get();
  const std::string created = ChildByLocalName(token, "Created").text().get();
  const auto nonce = Unbase64(nonce_text);
  // The checks run in a fixed order (completeness, user, digest, Created), so a request with both
  // a wrong user and a wrong digest reports only kBadUser.
  if (!nonce || digest.empty() || created.empty() ||
      !boost::algorithm::ends_with(std::string(password.attribute("Type").value()), "#PasswordDigest")) {
    request.wsse = WsseCheck::kMalformed;
    request.wsseDetail = "token incomplete";
    return;
  }
  if (user != options_.username) {
    request.wsse = WsseCheck::kBadUser;
    request.wsseDetail = "user " + user;
    return;
  }
  // The decoded nonce bytes, the Created text and the password are concatenated, hashed with SHA-1
  // and Base64-encoded, as a client computes PasswordDigest.
  if (Sha1Base64(*nonce + created + options_.password) != digest) {
    request.wsse = WsseCheck::kBadDigest;
    request.wsseDetail = "digest mismatch";
    return;
  }
  const auto created_ms = ParseCreatedMs(created);
  // The camera's clock is the local clock minus clockBehind. With clockBehind 60000 and tolerance
  // 30000, a Created stamped from the local clock is 60 s ahead and fails, while one shifted back
  // by 60 s passes.
  const std::int64_t camera_now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count() -
      options_.clockBehind.count();
  if (!created_ms || std::llabs(*created_ms - camera_now) > options_.createdTolerance.count()) {
    request.wsse = WsseCheck::kBadCreated;
    request.wsseDetail = "Created " + created + " off the camera clock";
    return;
  }
  request.wsse = WsseCheck::kValid;
}

void FakeCamera::Serve(int fd) {
  // Each connection has its own io_context and blocking Beast calls; assign gives the descriptor
  // to the socket, which closes it at the end.
  asio::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  socket.assign(tcp::v4(), fd, ec);
  beast::flat_buffer buffer;
  while (!ec) {
    http::request_parser<http::string_body> parser;
    // Raises Beast's smaller default body limit to 64 MiB so large test bodies are read whole.
    parser.body_limit(std::uint64_t{64} * 1024 * 1024);
    http::read(socket, buffer, parser, ec);
    if (ec) break;
    http::request<http::string_body> message = parser.release();
    CameraRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message) request.headers.emplace_back(field.name_string(), field.value());
    request.body = message.body();

    CameraReply reply;
    // HTTP authentication runs first; a challenged request skips the WS-Security check and is
    // recorded with wsse left at kAbsent.
    if (options_.httpAuth != HttpAuth::kNone && !CheckHttpAuth(request)) {
      request.challenged = true;
      reply = HttpError(401, "");
      reply.headers.emplace_back(
          "WWW-Authenticate",
          options_.httpAuth == HttpAuth::kBasicOnly
              ? "Basic realm=\"" + options_.realm + "\""
              : "Digest realm=\"" + options_.realm + "\", qop=\"auth\", nonce=\"" + digestNonce_ + "\", algorithm=MD5");
    } else {
      CheckWsse(request);
      // With requireWsse, any result other than kValid gets a SOAP 1.2 NotAuthorized fault with
      // status 400, and the queue and handler are not consulted.
      if (options_.requireWsse && request.wsse != WsseCheck::kValid) {
        reply = Fault12("Sender not Authorized", 400);
      } else {
        reply = NextReply(request);
      }
    }
    {
      // The request is recorded before its reply is written, so a test woken by WaitForRequests
      // may run before the client has read the reply.
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    changed_.notify_all();

    if (reply.silent) {
      std::unique_lock<std::mutex> lock(mutex_);
      // A silent reply parks this thread until Stop sets stopping_; wait releases the mutex
      // meanwhile, and then the connection is closed without an answer.
      changed_.wait(lock, [this] { return stopping_; });
      break;
    }
    if (reply.raw) {
      // Raw bytes are written without any HTTP framing and the connection then closes, which lets
      // tests send malformed responses.
      asio::write(socket, asio::buffer(*reply.raw), ec);
      break;
    }
    http::response<http::string_body> response{static_cast<http::status>(reply.status), message.version()};
    response.set(http::field::server, "fakecam");
    // An empty-bodied reply below 200 gets no Content-Type.
    if (!reply.body.empty() || reply.status >= 200) response.set(http::field::content_type, reply.contentType);
    for (const auto& [name, value] : reply.headers) response.insert(name, value);
    response.body() = reply.body;
    // Keep-alive follows the request unless the reply asks to close; prepare_payload then sets
    // Content-Length from the body.
    const bool keep_alive = message.keep_alive() && !reply.close;
    response.keep_alive(keep_alive);
    response.prepare_payload();
    http::write(socket, response, ec);
    if (!keep_alive) break;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The descriptor leaves connections_ before it is closed, so Stop cannot shut down a number
    // the system has meanwhile reused.
    connections_.erase(fd);
  }
  socket.shutdown(tcp::socket::shutdown_both, ec);
  socket.close(ec);
}

std::string FakeCamera::Envelope(const std::string& body) {
  // tt, tds and ter are declared on the envelope so canned bodies can use those prefixes without
  // declaring them.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:tt=\"http://www.onvif.org/ver10/schema\" xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
         "xmlns:ter=\"http://www.onvif.org/ver10/error\">"
         "<env:Body>" +
         body + "</env:Body></env:Envelope>";
}

CameraReply FakeCamera::Soap(const std::string& body, int status) {
  CameraReply reply;
  reply.status = status;
  reply.body = Envelope(body);
  return reply;
}

CameraReply FakeCamera::Fault12(const std::string& reason, int status) {
  // The code is Sender with subcode ter:NotAuthorized whatever the reason text, which is inserted
  // as given, without escaping.
  return Soap(
      "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>ter:NotAuthorized"
      "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">" +
          reason + "</env:Text></env:Reason></env:Fault>",
      status);
}

CameraReply FakeCamera::Fault11(const std::string& faultString, int status) {
  CameraReply reply;
  reply.status = status;
  // SOAP 1.1 uses text/xml and its own envelope namespace, unlike the SOAP 1.2 replies built by
  // Soap.
  reply.contentType = "text/xml; charset=utf-8";
  reply.body =
      "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>" +
      faultString + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  return reply;
}

CameraReply FakeCamera::HttpError(int status, const std::string& body, const std::string& contentType) {
  CameraReply reply;
  reply.status = status;
  reply.contentType = contentType;
  reply.body = body;
  return reply;
}

// Keeps the default SOAP content type, so any text, malformed XML included, arrives labelled as
// SOAP.
CameraReply FakeCamera::Text(const std::string& body, int status) {
  CameraReply reply;
  reply.status = status;
  reply.body = body;
  return reply;
}

CameraReply FakeCamera::Silence() {
  CameraReply reply;
  reply.silent = true;
  return reply;
}

CameraReply FakeCamera::Mtom(const std::string& envelope, const std::vector<std::pair<std::string, std::string>>& parts,
                             const std::string& boundary, bool quoteBoundary) {
  CameraReply reply;
  reply.contentType =
      "multipart/related; type=\"application/xop+xml\"; start=\"<rootpart@fakecam>\"; "
      "start-info=\"application/soap+xml\"; boundary=" +
      (quoteBoundary ? "\"" + boundary + "\"" : boundary);
  // The root part's Content-ID matches the start parameter of the Content-Type. Each attachment
  // follows as "\r\n--boundary" with its id in angle brackets, and "--boundary--" closes the body;
  // quoteBoundary false gives the unquoted boundary= form.
  std::string body = "--" + boundary +
                     "\r\nContent-Type: application/xop+xml; charset=UTF-8; type=\"application/soap+xml\"\r\n"
                     "Content-Transfer-Encoding: binary\r\nContent-ID: <rootpart@fakecam>\r\n\r\n" +
                     envelope;
  for (const auto& [id, data] : parts) {
    body += "\r\n--";
    body += boundary;
    body += "\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\nContent-ID: <";
    body += id;
    body += ">\r\n\r\n";
    body += data;
  }
  body += "\r\n--" + boundary + "--\r\n";
  reply.body = body;
  return reply;
}

}  // namespace testing_support
