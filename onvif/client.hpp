#pragma once
// The base of the ONVIF service clients: SOAP 1.2 requests over the libcurl multi interface, with
// WS-Addressing and WS-Security UsernameToken headers, MTOM attachments both ways, a concurrency
// limit with a queue, and reply handling that hands every finished request to the derived client
// exactly once (HandleResponse or HandleError).
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/signals2/signal.hpp>
#include <pugixml.hpp>

#include "lockscope/lockscope.hpp"
#include "onvif/schema/xml_element_value.hpp"
#include "sock/proxy_params.hpp"

namespace boost::system {
class error_code;
}  // namespace boost::system

namespace onvif {

using ByteVector = std::vector<std::uint8_t>;
// MTOM parts by content id (without angle brackets), both for requests and replies.
using AttachmentMap = std::map<std::string, ByteVector>;
// Identifies one request from SendCommand to its one HandleResponse or HandleError call.
using RequestHandle = CURL*;

template <class T>
class OperationSignal;

// Largest reply (headers and body) that is read from a camera.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{64} * 1024 * 1024;
// Deepest element nesting accepted in a reply.
inline constexpr int kMaxReplyXmlDepth = 64;
// Most nodes (elements, texts, attributes) accepted in a reply. Each costs the parsed document about
// the same, and each element becomes at most one value of the response (a few KB for the largest), so
// this bounds what a reply turns into; real cameras send a few thousand.
inline constexpr std::size_t kMaxReplyNodes = 100000;
// Longest namespace name (the value of an xmlns or xmlns:p declaration, in bytes once its entities
// are read) accepted in a reply. Real namespace names are short URIs, well under 100 characters.
// An element written on its own (a notification camprobe prints as one line) declares again what it
// inherits, at most one declaration per element or attribute name that uses a prefix; this bounds
// the bytes each such node may print, and with the node limit what any reply can make camprobe print.
inline constexpr std::size_t kMaxReplyNamespaceLength = 256;
// Most that the values decoded from one reply may hold (what their types take, the reply's texts
// aside). Many empty elements of a large type (a media profile takes a few KB) would otherwise turn a
// 1 MB reply into hundreds of MB; a camera's real replies hold a small fraction of this.
inline constexpr std::size_t kMaxReplyDecodedBytes = std::size_t{64} * 1024 * 1024;

// A request that could not be sent or started.
inline constexpr const char* kSendFailedMessage = "Client::SendCommand() failed";
// The outcome of a request whose own outcome could not be made or delivered for want of memory.
// Short enough for the string's own buffer, so that making it allocates nothing (a test checks it:
// clang cannot evaluate a string's capacity at compile time).
inline constexpr const char* kOutOfMemoryMessage = "Out of memory";

// Client::Init's result when libcurl could not make the client's multi handle, which it fails to do only
// for want of memory.
inline constexpr int kInitNoMultiHandle = 2;

// Library start: OpenSSL backend and global initialisation of libcurl, and a check that OpenSSL's own
// set-up went through (utility::OpenSslSetUp). 0 success, 1 failure (nothing is left to undo).
int Init();
// Library end. Returns 0.
int Destroy();

// Cuts `input` at every occurrence of `delimiter`: A D B gives A and B, D A gives "" and A, A D gives
// A; an empty delimiter gives one copy of the input.
std::vector<ByteVector> SplitBytes(const ByteVector& input, const ByteVector& delimiter);

// The shared state of one callback-style request: the callback runs at most once, with `mutex_`
// held, and never after `connected_` was cleared under `mutex_`.
class ConnectionBlock {
 public:
  ConnectionBlock() : connected_(false) {}
  explicit ConnectionBlock(bool connected) : connected_(connected) {}

  bool connected_;
  std::recursive_mutex mutex_;
};

// What a callback-style operation returns: a weak reference to the request's block, empty when
// nothing was registered. Dropping the handle does not stop the callback; Disconnect does, and waits
// for a callback that is running on another thread to return.
class Connection {
 public:
  Connection() = default;
  explicit Connection(const std::shared_ptr<ConnectionBlock>& block) : block_(block) {}
  Connection(Connection&& other) noexcept : block_(std::move(other.block_)) { other.block_.reset(); }
  Connection& operator=(Connection&& other) noexcept {
    block_ = std::move(other.block_);
    other.block_.reset();
    return *this;
  }
  Connection(const Connection&) = default;
  Connection& operator=(const Connection&) = default;
  void swap(Connection& other) noexcept { block_.swap(other.block_); }

  // Clears the block's flag under its mutex; nothing when the block is gone.
  void Disconnect() const;
  // The flag read under the block's mutex; false when the block is gone.
  bool IsConnected() const;
  // True when no block was ever registered or the block has gone.
  bool Expired() const { return block_.expired(); }

 private:
  std::weak_ptr<ConnectionBlock> block_;
};

inline constexpr std::int64_t kDefaultTimeoutMs = 8000;

// What the WS-Addressing header echoes of a subscription's reference parameters, written once for
// every request that echoes them (a subscription is pulled and renewed for as long as it is
// followed): the prefixes the header's own names take, the declarations the header carries for
// those and for what the parameters inherit, and the parameters' text, each marked as a reference
// parameter. It keeps no copy of the parameters: it recognises them again by what they would write.
// Immutable, so requests on any thread may share one.
class ReferenceEcho {
 public:
  // No parameters echo nothing: the header's names keep the envelope's s and a.
  explicit ReferenceEcho(std::span<const XmlElementValue> parameters);

  // The prefixes of the header's SOAP envelope and WS-Addressing names.
  const std::string& soapPrefix() const { return soap_prefix_; }
  const std::string& addressingPrefix() const { return addressing_prefix_; }
  // The header element's namespace declarations, each preceded by a space.
  const std::string& declarations() const { return declarations_; }
  // The marked parameters, side by side.
  const std::string& text() const { return text_; }
  // True when `parameters` echo as this does: the same prefixes, declarations and text, so that a
  // request echoing them is the same bytes.
  bool Echoes(std::span<const XmlElementValue> parameters) const;

 private:
  std::string soap_prefix_ = "s";
  std::string addressing_prefix_ = "a";
  std::string declarations_;
  std::string text_;
};

// One SOAP request as SendCommand takes it, in the order of its historical positional arguments:
// url, operation, authenticate, addressing, action, reference parameters, To, body, attachments,
// timeout. An operation signal fills the operation fields from its own settings.
struct CommandParams {
  std::string url;
  std::int32_t operation = 0;
  bool authenticate = false;
  bool addressing = false;
  std::string action;
  std::vector<XmlElementValue> referenceParameters;
  std::string to;  // WS-Addressing To; empty for none
  std::string body;
  AttachmentMap attachments;
  std::int64_t timeoutMs = kDefaultTimeoutMs;
  // The ready-made echo of `referenceParameters`, shared by the requests of one subscription; when
  // null, the echo is made for this request alone.
  std::shared_ptr<const ReferenceEcho> referenceEcho;
};

// TLS settings of the camera connection (and of an HTTPS proxy): certificates and host names are
// verified unless switched off; `caFile` names extra trusted certificates (PEM) when not empty.
struct TlsSettings {
  bool verify = true;
  std::string caFile;
};

class Client : public std::enable_shared_from_this<Client> {
 public:
  explicit Client(std::shared_ptr<lockscope::Mutex> mutex);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  virtual ~Client();

  // 0 success, 1 empty address, kInitNoMultiHandle (2) no libcurl multi handle. Expects a new or
  // destroyed client.
  virtual int Init(std::optional<std::int64_t> timeOffset, const sock::ProxyParams& proxyParams,
                   const std::string& address, const std::string& userName, const std::string& password,
                   std::int32_t maxConcurrent, bool noWsSecurity, bool connectionClose);
  // Drops every request without delivering anything and returns to the constructed state. Safe
  // beside a Wait on another thread: the wait is woken and has ended before the multi handle goes.
  virtual void Destroy();
  virtual void HandleResponse(std::int32_t operation, RequestHandle handle,
                              const boost::asio::ip::address& localAddress, std::int64_t latencyMs,
                              const pugi::xml_document& document, const AttachmentMap& attachments) = 0;
  // Drives libcurl and delivers finished requests. 0 normal pass; 1 not initialised or a response
  // code could not be read; 2 curl_multi_perform failed; 3 a finished request's record was unreadable.
  virtual int Update();
  virtual void HandleError(std::int32_t operation, RequestHandle handle, const boost::asio::ip::address& localAddress,
                           std::int64_t latencyMs, const std::string& message) = 0;

  // Queues or starts one SOAP request; null when it could not be created or started (also for want
  // of memory, or of random bytes for the WS-Security nonce: it throws nothing).
  RequestHandle SendCommand(CommandParams command);
  RequestHandle SendCommand(const std::string& url, std::int32_t operation, bool authenticate, bool addressing,
                            const std::string& action, const std::vector<XmlElementValue>& referenceParameters,
                            const std::string& to, const std::string& body, const AttachmentMap& attachments,
                            std::int64_t timeoutMs);

  // Why the last SendCommand returned null, when something threw or libcurl had no memory for the
  // request ("std::bad_alloc"): kSendFailedMessage, ": " and the text of what was thrown, cut to 255
  // bytes; else kSendFailedMessage. Read under the client mutex,
  // in the same hold as that SendCommand.
  const char* SendFailure() const { return sendFailure_.data(); }

  // Waits up to `timeout` for activity on the client's own transfers (curl_multi_poll), without the
  // client mutex, so that a reply is handled as soon as it arrives. A request added from another
  // thread meanwhile, Wakeup and Destroy end the wait early. Only the thread that runs Update calls
  // it. Sleeps the whole timeout when the client is not initialised.
  void Wait(std::chrono::milliseconds timeout);
  // Ends a Wait in progress (any thread).
  void Wakeup();

  // What the operation signals need of their client.
  const std::shared_ptr<lockscope::Mutex>& GetMutex() const { return mutex_; }
  const boost::asio::any_io_executor& GetExecutor() const { return executor_; }

  // The service address given to Init, read under the client mutex (empty before Init and after
  // Destroy).
  std::string GetAddress() const;

  // Local clock minus the camera's UTC clock, in milliseconds.
  void SetTimeOffset(std::int64_t timeOffsetMs);
  // Kept across Destroy, like the header flags.
  void SetTlsSettings(const TlsSettings& settings);

  std::string BuildEnvelope(bool authenticate, bool addressing, const std::string& action,
                            const std::vector<XmlElementValue>& referenceParameters, const std::string& to,
                            const std::string& body);
  std::string BuildEnvelope(bool authenticate, bool addressing, const std::string& action, const ReferenceEcho& echo,
                            const std::string& to, const std::string& body);
  std::string BuildHeader(bool authenticate, bool addressing, const std::string& action,
                          const std::vector<XmlElementValue>& referenceParameters, const std::string& to);
  // The same with the reference parameters' echo made beforehand; only the message id and the
  // security block are new for each request.
  std::string BuildHeader(bool authenticate, bool addressing, const std::string& action, const ReferenceEcho& echo,
                          const std::string& to);

  // Emitted once per finished transfer with its latency in whole milliseconds.
  boost::signals2::signal<void(const boost::posix_time::time_duration&)> latencySignal_;

 protected:
  struct Request {
    Request() = default;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    ~Request();

    std::int32_t operation = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::vector<std::string> replyHeaders;
    ByteVector replyBody;
    std::chrono::steady_clock::time_point started;
    std::size_t replyBytes = 0;  // headers and body received so far
    bool tooLarge = false;       // the reply passed kMaxReplyBytes and the transfer was aborted
    bool outOfMemory = false;    // the reply could not be stored and the transfer was aborted
  };

  // The three call styles of a service client's operation, for the derived clients. The signal is
  // looked up in `holder` (null before Init and after Destroy: nothing is sent and the outcome is
  // "Client::SendCommand() failed" at once) and the request is issued with the client mutex held, so
  // that a Destroy on another thread, which detaches the holder under the same mutex, never frees a
  // signal in use. Definitions in operation_signal.hpp.
  template <class T, class Holder>
  void Dispatch(const std::unique_ptr<Holder>& holder, std::unique_ptr<OperationSignal<T>> Holder::*signal,
                CommandParams command);
  template <class T, class Holder>
  Connection DispatchCallback(const std::unique_ptr<Holder>& holder,
                              std::unique_ptr<OperationSignal<T>> Holder::*signal, CommandParams command,
                              std::function<void(const T&)> callback);
  template <class T, class Holder>
  std::future<T> DispatchFuture(const std::unique_ptr<Holder>& holder,
                                std::unique_ptr<OperationSignal<T>> Holder::*signal, CommandParams command);

  struct QueuedRequest {
    std::unique_ptr<Request> request;
    CommandParams command;
  };

  RequestHandle StartRequest(std::unique_ptr<Request> request, const CommandParams& command);
  // False when the timer could not be armed (no memory for the wait); true without a timer.
  bool ArmPollTimer();
  void OnPollTimer(const boost::system::error_code& error);

  static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);

  std::shared_ptr<lockscope::Mutex> mutex_;
  std::int64_t timeOffset_ = 0;
  std::deque<QueuedRequest> queue_;
  std::vector<std::unique_ptr<Request>> requests_;
  boost::asio::any_io_executor executor_;
  // The poll timer (a boost::asio::steady_timer) and the reply patterns with the message-id generator
  // are defined in client.cpp, so that the clients' headers stay light.
  struct PollTimer;
  struct Internals;
  std::shared_ptr<PollTimer> timer_;
  CURLM* multi_ = nullptr;
  std::int32_t maxConcurrent_ = 0;
  std::int32_t active_ = 0;
  bool noWsSecurity_ = false;
  bool connectionClose_ = false;
  sock::ProxyParams proxyParams_;
  std::string address_;
  std::string userName_;
  std::string userPassword_;
  std::unique_ptr<Internals> internals_;
  TlsSettings tls_;

 private:
  // Set while Wait polls without the mutex: libcurl's multi handle then belongs to the waiting thread,
  // so transfers started meanwhile are added to it by the next Update (after a wakeup) instead.
  // Guarded by pollMutex_ (besides mutex_ when set), so that Destroy can wait for the poll to end while
  // it holds mutex_.
  bool polling_ = false;
  std::mutex pollMutex_;
  std::condition_variable pollEnded_;
  std::vector<CURL*> toAdd_;
  void AddWaitingTransfers();

  // SendFailure's text; made without allocating, since the failure may be std::bad_alloc.
  std::array<char, 256> sendFailure_{};
  void NoteSendFailure(const char* reason) noexcept;

  // The finished request Update is delivering right now (out of requests_), so that a Destroy from
  // inside a handler can detach it from the multi handle.
  Request* delivering_ = nullptr;

  void Deliver(std::unique_ptr<Request> request, CURLcode result, bool& stop, int& status);
  // Deliver's reading of the reply, up to HandleResponse or HandleError; may throw.
  void Interpret(const Request& request, CURLcode result, const boost::asio::ip::address& localAddress,
                 std::int64_t latency, bool& stop, int& status);
  bool SplitReply(const Request& request, std::string& body_text, AttachmentMap& attachments) const;
  void CallHandleError(std::int32_t operation, RequestHandle handle, const boost::asio::ip::address& localAddress,
                       std::int64_t latencyMs, const std::string& message);
  // HandleError with prefix + detail, or with "Out of memory" when not even that text can be made.
  void CallHandleErrorNoThrow(std::int32_t operation, RequestHandle handle,
                              const boost::asio::ip::address& localAddress, std::int64_t latencyMs,
                              std::string_view prefix, std::string_view detail) noexcept;
  RequestHandle StartRequestOrThrow(std::unique_ptr<Request>& request, const CommandParams& command);
  // BuildHeader's text appended to `out`, so that an envelope holds the echo once.
  void AppendHeader(std::string& out, bool authenticate, bool addressing, const std::string& action,
                    const ReferenceEcho& echo, const std::string& to);
};

// The reply interpretation of Update, exposed for the benchmark and tests: splits an MTOM reply
// (`headers` as libcurl delivers them) into body text and attachments. False when a multipart reply
// names no boundary.
bool SplitMtomReply(const std::vector<std::string>& headers, const ByteVector& body, std::string& body_text,
                    AttachmentMap& attachments);

// The message of a reply with a non-2xx status: the SOAP fault's Reason/Text (SOAP 1.2) or
// faultstring (SOAP 1.1), else "HTTP error N:\n" + body, or "HTTP error N" for an empty body.
std::string HttpErrorMessage(long status, const std::string& body_text);

// The reason of the SOAP fault in `document` (SOAP 1.2 Reason/Text, else SOAP 1.1 faultstring),
// without the white space around it; empty when the body holds no fault or the fault no text.
std::string FaultReason(const pugi::xml_document& document);

// Parses a 2xx reply body. Empty when `document` holds the envelope, else the error text
// ("Invalid xml", "Invalid xml:\n" + body, the nesting limit, the node limit or the namespace name
// limit), or kOutOfMemoryMessage when the parser could not get memory for the tree.
std::string ParseReplyDocument(const std::string& body_text, pugi::xml_document& document);

// The reply of status `status` as the service clients read it: `document` holds the envelope of a 2xx
// reply and the result is empty; else the request's error text (HttpErrorMessage, ParseReplyDocument).
std::string ReplyDocument(long status, const std::string& body_text, pugi::xml_document& document);

}  // namespace onvif
