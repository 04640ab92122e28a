#pragma once
// tavorin::client::Client: one connection to a Tavorin server. It connects through the socket layer
// (directly or through a proxy), secures the connection with TLS and upgrades it with one HTTP/1.1
// request, then exchanges frames (a 12-byte MessageHeader and a FlatBuffers body) in both directions.
// Requests are sent with a 16-bit sequence number and wait in the registry of their kind for the reply;
// pushed messages reach the virtual notifications below.
//
// Threads and locks: every socket and TLS completion runs on the client's strand, and replies complete
// their requests there, inside the receive loop; the registries' reply timers run on the io context.
// Every public operation, the receive loop, write completions, time-outs and the tear-down run under
// the client's recursive mutex, so completions may issue new requests on the same client. The client
// must be owned by a std::shared_ptr before it is connected or used for requests.
//
// Errors: no handler of the client lets an exception reach the io context. A throw in one of them
// (std::bad_alloc included) ends what the handler belongs to, once, with the reason as an error code
// (utility::ThrownError: "std::bad_alloc" for a failed allocation, a system error's own code): a
// connect in progress completes with it; when the handler's connection is the current one, its pending
// requests complete with code 10 and the reason's message as text, and it is torn down as by Destroy.
// The same holds for a throw inside Boost.Asio's own steps, which destroys the client's handler before
// it runs (posting a completion to the strand, the next write of a TLS operation): every operation in
// flight is owned by its handler, and a handler destroyed unrun ends its operation with the reason that
// the throw's catcher hands over (utility::LostWork: the I/O pool's worker or the client's own guard),
// or with boost::asio::error::operation_aborted when it went without a throw (its io context shut down).
// A request issued on a connection that is gone (torn down, failed, never connected) is not sent: it
// completes at once, with code 10 and the reason the connection went ("Operation cancelled" after
// Destroy, "Not connected" before any Connect, the connect's own failure after a connect that failed,
// which also ends the requests that waited for that connect).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include <flatbuffers/flatbuffers.h>
#include <boost/asio/basic_streambuf_fwd.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/system/error_code.hpp>

#include "client/connection/connection_block.hpp"
#include "client/connection/message_header.hpp"
#include "client/connection/registries.hpp"
#include "client/connection/registry.hpp"
#include "client/model/elements.hpp"
#include "client/model/error.hpp"
#include "client/model/responses.hpp"
#include "client/notifications/notification_records.hpp"
#include "client/preprocessor.hpp"
#include "client/requests/message_type.hpp"
#include "client/requests/operations.hpp"
#include "lockscope/lockscope.hpp"
#include "sock/proxy_params.hpp"
#include "utility/elastic_vector.hpp"
#include "utility/version_triple.hpp"
#include "utility/wipe.hpp"

// The socket and TLS layers stay inside client.cpp, so that an includer does not parse them.
namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl
namespace sock {
class ConnectionBlock;
class TcpSocket;
}  // namespace sock

namespace tavorin::client {

// The message types that the server pushes (notifications.def).
enum class PushedMessageType : std::uint16_t {
#define TAVORIN_NOTIFICATION(Name, Type, Value, ...) Type = Value,
#include "client/notifications/notifications.def"
};

// What the operation table says about one request kind, by its message type.
template <MessageType T>
struct Operation;
#define TAVORIN_OPERATION(Op, Response, Request, Type, Timeout, HasBody, ...)                      \
  template <>                                                                                      \
  struct Operation<MessageType::Request> {                                                         \
    using ResponseType = Response;                                                                 \
    static constexpr bool kHasBody = HasBody;                                                      \
    static ResponseRegistry<Response>& Registry(ClientRegistries& r) { return r.registry##Op##_; } \
  };
#include "client/requests/operations.def"

template <MessageType T>
using OperationResponse = typename Operation<T>::ResponseType;

// How the server's certificate is checked on a TLS connection.
struct TlsSettings {
  // Verify the certificate chain and that the certificate names the host that was connected to.
  bool verify = true;
  // A PEM file of CA certificates (or the server's own certificate) to trust. Empty: the system's
  // default trust store.
  std::string trustFile;
};

// The virtual operations are declared in a fixed order that is part of the interface: the destructor,
// Connect, Destroy, then the notifications and hooks in the order of notifications.def. What the
// registries need of the client lives on a separate object (RegistryOwner is not a base), so that none of
// its hooks comes before them.
class Client : public std::enable_shared_from_this<Client> {
 public:
  using ConnectCompletion = std::function<void(const boost::system::error_code&)>;

  static constexpr std::size_t kReadSize = 65536;
  static constexpr std::size_t kLargestRead = 4194304;
  static constexpr std::uint64_t kBodyLimit = 268435456;
  // The longest upgrade reply header accepted; a longer one fails the connect.
  static constexpr std::size_t kUpgradeReplyLimit = 16384;
  static constexpr double kBufferDecay = 0.999;

  // An empty mutex is replaced by one of the client's own: the client is never used unlocked.
  Client(boost::asio::io_context& io_context, const std::shared_ptr<lockscope::Mutex>& mutex);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  // Tears down as Destroy does; never throws.
  virtual ~Client();

  // Tears down what was there and connects. `completion` is called exactly once unless the returned
  // block suppresses it (sock::CancelConnect), on a thread of the io context, never with the client
  // mutex held: with a success code once the connection can carry frames, or with the failure. A TLS
  // connect without a TLS context (OpenSSL could not make one) fails with the reason it could not; one
  // whose handshake and upgrade exchange take longer than HandshakeTimeout fails with errc::timed_out. A
  // step that fails for want of memory fails it with utility::Thrown::kBadAlloc ("std::bad_alloc"), also
  // when the socket layer or OpenSSL named that otherwise (ENOMEM, a malloc failure beneath a reason of
  // OpenSSL's own, a reason of OpenSSL's or a time-out while the process has no memory left). When even the report
  // cannot be queued (no memory), the completion runs on the calling thread before Connect returns. A throw of the
  // completion itself is reported on standard error and goes no further.
  virtual std::weak_ptr<sock::ConnectionBlock> Connect(const sock::ProxyParams& proxy, const std::string& host,
                                                       std::uint16_t port, bool tls, ConnectCompletion completion);
  // Closes the connection and empties the buffers, then completes every pending request with "Operation cancelled"
  // (so a callback may call Destroy or Connect). A request issued while it runs (from a callback it completes)
  // completes in a later round of the same call, as on any connection that is gone. Never throws, and needs no
  // memory beyond the cancellations' texts (without it they carry the code alone).
  virtual void Destroy() noexcept;

  // Notifications, and the connection's own hooks among them, in their declaration order. They run
  // inside the receive loop, with the client mutex held; pointer arguments point into the received body
  // and are valid during the call only. OnDisconnected: the connection broke (read failure, closed by
  // the peer, oversized frame). OnFrame: every complete frame, before it is dispatched, with its message
  // type and size (12 plus the body). Subscribed: a successful SUBSCRIBE reply, before it completes its
  // request.
#define TAVORIN_NOTIFICATION_DEFINITION_PURE = 0;
#define TAVORIN_NOTIFICATION_DEFINITION_EMPTY \
  {}
#define TAVORIN_NOTIFICATION(Name, Type, Value, Table, Map, Params, Args) virtual void Name Params = 0;
#define TAVORIN_NOTIFICATION_FRAME(Name, Type, Value, Table, Map, Params, Args, OnError, Definition) \
  virtual void Name Params TAVORIN_NOTIFICATION_DEFINITION_##Definition
#define TAVORIN_NOTIFICATION_HOOK(Name, Params, Definition) \
  virtual void Name Params TAVORIN_NOTIFICATION_DEFINITION_##Definition
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "client/notifications/notifications.def"
#pragma GCC diagnostic pop
#undef TAVORIN_NOTIFICATION_DEFINITION_PURE
#undef TAVORIN_NOTIFICATION_DEFINITION_EMPTY

  // The certificate checks of the next TLS connections. Fails (and keeps the previous settings) when
  // the trust file cannot be loaded, with the text "Cannot load trust file PATH: REASON" (REASON is
  // "std::bad_alloc" when memory ran out while loading it), or when the TLS context cannot be made (no
  // memory); never throws. Without a trust file, the system's store is loaded by the first TLS connect
  // that verifies.
  Error ConfigureTls(const TlsSettings& settings);

  std::uint64_t GetBytesSent() const { return bytes_sent_.load(); }
  // The requests in flight of the four control-stream operations together. It takes the client mutex
  // (recursive), so the count is exact from any thread, callbacks and notifications included.
  std::size_t GetNumControlStreamRequests() const { return registries_.GetNumControlStreamRequests(); }
  // The strand on which the socket and TLS completions of this client run.
  boost::asio::strand<boost::asio::io_context::executor_type>& GetStrand() { return strand_; }

  // The request operations: Op(arguments) returns a future of the response; Op(arguments, callback)
  // calls the callback once with the elapsed time and the response, and returns the request's handle.
  // One that cannot build or register its request (no memory) throws std::bad_alloc: the request is
  // then neither registered nor sent, its callback never runs, and the requests already pending are
  // unaffected.
  // Defined in client_requests.cpp, so that an includer compiles neither the request bodies nor the
  // registries behind them.
#define TAVORIN_REQUEST(Op, Params, Args)                               \
  std::future<OperationResponse<Row(OperationRow::Op).type>> Op Params; \
  std::weak_ptr<ConnectionBlock> Op TAVORIN_PP_APPEND(                  \
      (const ResponseCallback<OperationResponse<Row(OperationRow::Op).type>>& callback), TAVORIN_PP_STRIP Params);
#include "client/requests/requests.def"

 protected:
  // Length of a reply time-out of the given whole seconds. Tests shorten it; the client keeps the
  // default. Declared after the interface's virtual operations, so that it does not change their order.
  virtual std::chrono::nanoseconds ReplyTimeout(std::int32_t seconds) const {
    return std::chrono::nanoseconds(static_cast<std::int64_t>(seconds) * 1000000000);
  }
  // The longest a TLS connect may take from the TCP connection to the upgrade reply (the handshake and
  // the upgrade exchange) before it fails with errc::timed_out. Tests shorten it.
  virtual std::chrono::nanoseconds HandshakeTimeout() const { return std::chrono::seconds(10); }

  // The frame dispatcher, as the receive loop runs it once per complete frame (there it also converts a
  // reply with the mutex released), for a frame that did not come from the connection. The body is
  // valid during the call only (null when its length is 0).
  void HandleMessage(bool error, bool compressed, std::uint16_t type, std::uint16_t sequence, const std::uint8_t* body,
                     std::uint64_t length) {
    DispatchMessage(error, compressed, type, sequence, body, length, nullptr);
  }
  ClientRegistries& Registries() { return registries_; }
  // For tests: whether the memory in which the client builds and queues requests (the reused request
  // builder's, the pending and write buffers', each as a whole, past the bytes in use too) holds `bytes`.
  bool RequestMemoryHolds(std::string_view bytes) const;

 private:
  struct ConnectAttempt;
  struct TlsStream;  // the TLS stream over the connection's socket
  class InFlight;    // one operation in flight, owned by its handler (see the top of this file)

  // The registries' view of the client: its io context, a weak reference that shares the client's
  // ownership, the tear-down after a time-out and the reply time-outs.
  class Owner final : public RegistryOwner {
   public:
    explicit Owner(Client& client) : client_(client) {}
    boost::asio::any_io_executor GetExecutor() override { return client_.io_context_.get_executor(); }
    std::weak_ptr<RegistryOwner> GetWeakOwner() override {
      return std::shared_ptr<RegistryOwner>(client_.weak_from_this().lock(), this);
    }
    void Destroy() override { client_.Destroy(); }
    void Fail(const boost::system::error_code& reason) noexcept override { client_.FailRequests(reason); }
    std::chrono::nanoseconds ReplyTimeout(std::int32_t seconds) const override { return client_.ReplyTimeout(seconds); }

   private:
    Client& client_;
  };

  using Lock = std::lock_guard<lockscope::Mutex>;
  using ReceiveLock = std::unique_lock<lockscope::Mutex>;
  // The send buffers overwrite what they give back (see Send), so that no frame outlives its write.
  using Buffer = utility::ElasticVector<char, utility::WipingAllocator<char>>;
  // The reused request builder, which shows the tests the whole of its memory.
  class RequestBuilder : public flatbuffers::FlatBufferBuilder {
   public:
    std::span<const std::uint8_t> Memory() const {
      if (buf_.capacity() == 0) return {};
      return {buf_.scratch_data(), buf_.capacity()};
    }
  };

  // Requests, registered before their frames are queued. Defined in client_requests.cpp, the only unit
  // that instantiates them.
  template <MessageType T, class... A>
  std::future<OperationResponse<T>> IssueFuture(const A&... args);
  template <MessageType T, class... A>
  std::weak_ptr<ConnectionBlock> IssueCallback(const ResponseCallback<OperationResponse<T>>& callback,
                                               const A&... args);
  // Queues the frame of a request just registered in `registry`, taking the registration back when that
  // throws; on a connection that is gone it completes the request instead.
  template <MessageType T, class Registry, class... A>
  void Queue(Registry& registry, std::uint16_t sequence, const A&... args);
  // Builds the frame of one request into the pending buffer.
  template <MessageType T, class... A>
  void SendRequest(std::uint16_t sequence, const A&... args);
  // Builds the body of a request in `builder` and queues its frame.
  template <MessageType T, class... A>
  void SendBody(flatbuffers::FlatBufferBuilder& builder, std::uint16_t sequence, const A&... args);

  // Sending frames.
  // Queues one frame whole, or nothing when it throws.
  void Send(const void* first, std::size_t firstLength, const void* second, std::size_t secondLength);
  // A write that cannot be started fails the connection with the reason.
  void StartWriteIfReady() noexcept;
  // Overwrites the bytes of `buffer` and empties it.
  static void Wipe(Buffer& buffer);
  void HandleWrite(const boost::system::error_code& error, std::size_t bytes,
                   const std::shared_ptr<sock::TcpSocket>& socket, const std::shared_ptr<Buffer>& buffer);

  // Connecting.
  void HandleConnect(const boost::system::error_code& error, const std::shared_ptr<sock::ConnectionBlock>& block,
                     const std::shared_ptr<ConnectAttempt>& attempt);
  void SendUpgradeRequest(const boost::system::error_code& error, const std::shared_ptr<ConnectAttempt>& attempt);
  void ReadUpgradeReply(const std::shared_ptr<ConnectAttempt>& attempt);
  void HandleUpgradeRead(const boost::system::error_code& error, std::size_t bytes,
                         const std::shared_ptr<ConnectAttempt>& attempt);
  void HandleUpgradeResponse(std::size_t headerLength, const std::shared_ptr<ConnectAttempt>& attempt);
  // Delivers the attempt's result unless it was delivered or suppressed before. Never throws.
  static void CompleteConnect(ConnectAttempt& attempt, const boost::system::error_code& error) noexcept;
  // Delivers a result of Connect itself, later on the strand (on this thread when that fails).
  void ReportConnect(const ConnectCompletion& completion, const boost::system::error_code& error) noexcept;
  bool IsCurrent(const std::shared_ptr<sock::TcpSocket>& socket) const { return socket && socket == socket_; }

  // Failures of the connection's own handlers (see the top of this file). Every handler given to the
  // socket layer, the TLS stream or the strand runs as a Guarded step of its connection (`socket`) and,
  // in the connect phase, of its connect attempt: a throw fails the attempt with its reason and, when
  // `socket` is still the current connection, tears it down with that reason.
  template <class Step>
  void Guarded(const std::shared_ptr<sock::TcpSocket>& socket, const std::shared_ptr<ConnectAttempt>& attempt,
               Step&& step) noexcept;
  // Starts an operation of `socket` (and `attempt`): `start` hands Boost.Asio the handler it is given,
  // bound to the strand, which runs `step` with the completion's arguments as a Guarded step and owns the
  // operation until then. A throw of `start` goes on to the caller, whose guard ends the operation.
  template <class Step, class Start>
  void Launch(const std::shared_ptr<sock::TcpSocket>& socket, const std::shared_ptr<ConnectAttempt>& attempt,
              Step&& step, Start&& start);
  void Fail(const boost::system::error_code& reason, const std::shared_ptr<sock::TcpSocket>& socket,
            const std::shared_ptr<ConnectAttempt>& attempt) noexcept;
  // Tears down the current connection, its pending requests completing with `reason`.
  void FailRequests(const boost::system::error_code& reason) noexcept;
  // Destroy's work: the pending requests complete with `failure` when given, with "Operation cancelled"
  // otherwise. Allocates nothing but those texts (and hands the old socket's close to the strand,
  // shutting it down at once when there is no memory for that).
  void TearDown(const Error* failure) noexcept;
  // Completes every pending request as TearDown says, round after round, until none is left: a request
  // that a callback issues meanwhile is taken by the next round instead of completing inside the call
  // that issued it.
  void EndRequests(const Error* failure) noexcept;
  // When the connection is gone or its connect failed, completes the requests registered on it (unless
  // a tear-down on the stack does) and returns true: a request issued then is not sent.
  bool EndIfGone() noexcept;
  // Run as a failed connect completes: the requests issued meanwhile end with its reason.
  void EndRequestsOfAFailedConnect() noexcept;

  // Receiving frames. HandleRead takes the mutex for ReceiveFrames, which dispatches every complete
  // frame and says what to read next; the read starts once the mutex is released.
  struct NextRead;
  // The next read; `missing` is the number of bytes the frame in the buffer still lacks (0: unknown).
  NextRead ReadMore(std::size_t missing);
  void StartRead(const NextRead& next);
  void HandleRead(const boost::system::error_code& error, std::size_t bytes,
                  const std::shared_ptr<sock::TcpSocket>& socket);
  std::optional<NextRead> ReceiveFrames(ReceiveLock& lock, const boost::system::error_code& error, std::size_t bytes,
                                        const std::shared_ptr<sock::TcpSocket>& socket);
  void DiscardReadBuffer();

  // Dispatching. `lock`, when given, is the receive loop's lock: a reply body is converted with it
  // released (see Unlocked).
  void DispatchMessage(bool error, bool compressed, std::uint16_t type, std::uint16_t sequence,
                       const std::uint8_t* body, std::uint64_t length, ReceiveLock* lock);
  // Runs `convert` with the receive loop's lock released, so that requests issued meanwhile do not wait
  // for a reply's conversion; empty when the client was torn down meanwhile (the tear-down has already
  // cancelled every request the reply could belong to). Without a lock it simply runs `convert`.
  template <class Convert>
  auto Unlocked(ReceiveLock* lock, Convert&& convert) -> std::optional<decltype(convert())>;
  bool DispatchPushed(bool error, std::uint16_t type, const std::uint8_t* body, std::uint64_t length);
  // The dispatcher's rows, one per message type: a reply of the request kind of type Key, a pushed
  // message of type Key. Defined in dispatch_replies.hpp and dispatch_pushed.hpp and instantiated in the
  // dispatch_*.cpp units.
  template <std::uint32_t Key>
  void DispatchReply(bool error, std::uint16_t sequence, const std::uint8_t* body, std::uint64_t length,
                     ReceiveLock* lock);
  template <std::uint32_t Key>
  void DispatchPushedRow(bool error, const std::uint8_t* body, std::uint64_t length);
  template <class Table, class Map, class Raise>
  void DispatchFrame(const std::uint8_t* body, std::uint64_t length, Raise&& raise);
  // `body`, or an aligned copy of it (in aligned_body_, valid until the next call) in which the table
  // that starts `table_offset` bytes into the body is 8-byte aligned.
  const std::uint8_t* AlignedBody(const std::uint8_t* body, std::uint64_t length, std::size_t table_offset);

  boost::asio::io_context& io_context_;
  std::shared_ptr<lockscope::Mutex> mutex_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  std::shared_ptr<sock::TcpSocket> socket_;
  boost::system::error_code tls_context_error_;             // why tls_context_ is null, when it is
  std::unique_ptr<boost::asio::ssl::context> tls_context_;  // null when OpenSSL could not make it
  TlsSettings tls_settings_;
  bool system_store_loaded_ = false;         // into tls_context_, by the first TLS connect that verifies with it
  std::shared_ptr<ConnectAttempt> attempt_;  // the connect of the current connection
  std::shared_ptr<TlsStream> tls_stream_;
  std::unique_ptr<boost::asio::basic_streambuf<>> read_buffer_;  // a boost::asio::streambuf
  // Frames wait in pending_buffer_ until the connection can carry them.
  bool transport_ready_ = false;
  // Set by a tear-down: what the read buffer holds belongs to a connection that is gone. The next
  // connection empties it on the strand before its first read (a handler of the old one may still be
  // reading a body in it there).
  bool read_buffer_stale_ = false;
  // Counts the tear-downs, so that a conversion done without the mutex can tell that one happened.
  std::uint64_t teardowns_ = 0;
  // Why there is no connection (attempt_ null): what a request issued then completes with.
  Error gone_;
  int teardown_depth_ = 0;  // tear-downs running on the stack, whose rounds take new requests
  bool write_in_flight_ = false;
  Owner owner_{*this};  // before the registries, which refer to it
  ClientRegistries registries_;
  RequestBuilder builder_;
  z_stream inflate_stream_{};
  std::vector<std::uint8_t> inflate_buffer_;
  std::vector<std::uint64_t> aligned_body_;  // an aligned copy of a body whose table lies misaligned
  std::atomic<std::uint64_t> bytes_sent_{0};
  Buffer pending_buffer_{kBufferDecay};
  // Null after a tear-down that left the old one to its write; the next write makes a new one.
  std::shared_ptr<Buffer> write_buffer_;
};

}  // namespace tavorin::client
