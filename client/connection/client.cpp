#include "client/connection/client.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/detail/executor_op.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/recycling_allocator.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/errc.hpp>

#include "sock/tcp_socket.hpp"
#include "utility/io_service_pool.hpp"
#include "utility/openssl_setup.hpp"
#include "utility/thrown.hpp"

namespace tavorin::client {
namespace {

namespace errc = boost::system::errc;

constexpr std::string_view kVersionPrefix = "TavorinVersion:";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
// What a request issued before any Connect completes with.
constexpr const char* kTextNotConnected = "Not connected";

std::shared_ptr<lockscope::Mutex> OwnMutexIfNone(const std::shared_ptr<lockscope::Mutex>& mutex) {
  return mutex ? mutex : std::make_shared<lockscope::Mutex>("tavorin::client::Client::mutex_");
}

bool IsIpLiteral(const std::string& host) {
  boost::system::error_code error;
  boost::asio::ip::make_address(host, error);
  return !error;
}

// The first line of the reply header that begins with the version prefix, compared ignoring case.
bool HasVersionHeader(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    if (line.size() < kVersionPrefix.size()) return false;
    for (std::size_t i = 0; i < kVersionPrefix.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(line[i])) !=
          std::toupper(static_cast<unsigned char>(kVersionPrefix[i]))) {
        return false;
      }
    }
    return true;
  });
}

// A TLS client context, or null and the reason when OpenSSL cannot make one (no memory). OpenSSL's own
// failure is checked here: the context's constructor would go on with a null handle when OpenSSL
// leaves no error queued.
std::unique_ptr<boost::asio::ssl::context> MakeTlsContext(boost::system::error_code& error) noexcept {
  // The first use of OpenSSL sets it up; a set-up that failed for want of memory would make the context
  // on a broken library, which crashes.
  if (!utility::OpenSslSetUp()) {
    error = utility::MakeErrorCode(utility::Thrown::kBadAlloc);
    return nullptr;
  }
  SSL_CTX* handle = SSL_CTX_new(TLS_client_method());
  if (handle == nullptr) {
    const unsigned long code = ERR_get_error();
    error = code != 0 ? boost::system::error_code(static_cast<int>(code), boost::asio::error::get_ssl_category())
                      : errc::make_error_code(errc::not_enough_memory);
    return nullptr;
  }
  SSL_CTX_set_options(handle, SSL_OP_ALL | SSL_OP_NO_COMPRESSION);
  try {
    return std::make_unique<boost::asio::ssl::context>(handle);  // owns the handle from here
  } catch (...) {
    SSL_CTX_free(handle);
    error = utility::ThrownError();
    return nullptr;
  }
}

// Whether OpenSSL's error `code` says that memory ran out.
bool IsNoMemory(unsigned long code) noexcept {
  const int reason = ERR_GET_REASON(code);
  return ERR_SYSTEM_ERROR(code) ? reason == ENOMEM : reason == ERR_R_MALLOC_FAILURE;
}

// Whether OpenSSL's error queue of the calling thread holds a want of memory; empties it. Boost.Asio
// reports a failed TLS step with the first error OpenSSL queued and leaves the others there, and OpenSSL
// often queues the malloc failure beneath a reason of its own ("internal error", "fetch failed", "invalid
// certificate") that names what could not be done for want of it.
bool QueuedNoMemory() noexcept {
  bool no_memory = false;
  while (const unsigned long code = ERR_get_error()) {
    if (IsNoMemory(code)) no_memory = true;
  }
  return no_memory;
}

// Whether the C allocator, which OpenSSL uses, gives a small block now. Many of OpenSSL's allocations
// that fail queue no malloc failure at all, only what could not be done for want of it ("internal
// error", "EVP lib", "BUF lib", "not able to copy ctx"): a TLS step that failed so while the process has
// no memory left failed for want of it.
bool MemoryLeft() noexcept {
  void* volatile block = std::malloc(64);  // volatile: the compiler may not fold the probe away
  const bool left = block != nullptr;
  std::free(block);
  return left;
}

// The reason of a failed TLS or socket step (a read among them), when it is that memory ran out (inside
// OpenSSL, or in the socket layer): std::bad_alloc, as a throw there reports it. Empty for every other
// failure, a connection that closed among them. OpenSSL reports a failure of its own with no reason
// queued (asio's unspecified_system_error) when it had no memory left to queue one: the stream talks to
// OpenSSL through a memory pair, so no system call of OpenSSL's can fail there. Called where the step's
// failure is handled, on the thread that handles it, so that OpenSSL's queue still holds what the step
// left there.
boost::system::error_code NoMemoryReason(const boost::system::error_code& error) noexcept {
  const bool from_openssl = error.category() == boost::asio::error::get_ssl_category();
  // Read whatever the first error says, so that nothing of this step is left for a later one to find.
  const bool queued = from_openssl && QueuedNoMemory();
  const bool no_memory =
      (from_openssl && (IsNoMemory(static_cast<unsigned long>(error.value())) || queued || !MemoryLeft())) ||
      error == boost::asio::ssl::error::unspecified_system_error || error == errc::not_enough_memory ||
      error == utility::MakeErrorCode(utility::Thrown::kBadAlloc);
  return no_memory ? utility::MakeErrorCode(utility::Thrown::kBadAlloc) : boost::system::error_code();
}

// What a failed step reports: the want of memory when `error` stands for one, `otherwise` if not.
boost::system::error_code NoMemoryOr(const boost::system::error_code& error,
                                     const boost::system::error_code& otherwise) noexcept {
  const auto no_memory = NoMemoryReason(error);
  return no_memory ? no_memory : otherwise;
}

// OpenSSL fails a step without queuing a reason when it has no memory left to queue one, and Boost.Asio
// then reports the failure as a success: a handshake that did not finish, a write or read that moved fewer
// bytes than asked (none, for a read) without an error. The connection cannot go on from there (the peer
// waits for bytes that never left), so such a success fails it, with the cause the empty queue stands for.
boost::system::error_code SilentTlsFailure() noexcept { return utility::MakeErrorCode(utility::Thrown::kBadAlloc); }

// Loads a PEM file of certificates to trust into `context`. The reason it could not: std::bad_alloc when
// memory ran out anywhere on the way (OpenSSL queues that among its other errors, or queues nothing at
// all when even its error record could not be made), OpenSSL's first error otherwise.
boost::system::error_code LoadTrustFile(boost::asio::ssl::context& context, const std::string& path) noexcept {
  ERR_clear_error();
  if (SSL_CTX_load_verify_locations(context.native_handle(), path.c_str(), nullptr) == 1) return {};
  boost::system::error_code first;
  bool no_memory = false;
  while (const unsigned long code = ERR_get_error()) {
    if (!first) first = boost::system::error_code(static_cast<int>(code), boost::asio::error::get_ssl_category());
    if (IsNoMemory(code)) no_memory = true;
  }
  if (no_memory || !first) return utility::MakeErrorCode(utility::Thrown::kBadAlloc);
  return first;
}

// Boost.Asio's strand schedules its next batch of handlers from a destructor (on_invoker_exit), with memory
// from the running thread's recycling cache, and the process ends when that allocation throws. A block
// of exactly that size left in the cache as each step of the client ends is found there instead.
// The invoker (private to Boost.Asio) holds the strand's shared state and a work-tracking executor.
struct StrandInvokerLayout {
  std::shared_ptr<void> impl;
  decltype(boost::asio::prefer(std::declval<boost::asio::io_context::executor_type>(),
                               boost::asio::execution::outstanding_work.tracked)) executor;
};
using StrandInvokerOp =
    boost::asio::detail::executor_op<StrandInvokerLayout, boost::asio::detail::recycling_allocator<void>,
                                     boost::asio::detail::scheduler_operation>;
using StrandInvokerBlock = std::aligned_storage_t<sizeof(StrandInvokerOp), alignof(StrandInvokerOp)>;

void KeepStrandInvokerBlock() noexcept {
  try {
    boost::asio::recycling_allocator<StrandInvokerBlock> cache;
    cache.deallocate(cache.allocate(1), 1);
  } catch (...) {
    // No block could be made: the strand may find one all the same.
  }
}

using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

// Hands `step` to `strand` without ever stalling it; `lost` runs instead when the step cannot be handed
// over (no memory). Boost.Asio schedules an idle strand from the thread that gives it work: inline on a
// thread of its io context when the work may run at once (dispatch there), through an allocation
// otherwise (a post, or any other thread). When that allocation fails, the strand stays locked with the
// work queued and runs nothing ever again: every later completion of the connection waits behind it.
// So the work goes to the io context first (a failure there queues nothing) and reaches the strand from
// a thread of the io context. With `now`, a caller on such a thread hands it over directly (dispatch).
// On the io context's thread, work that the failed hand-over destroyed unrun (the last copy of a Launch
// handler, filed as lost) ends with the reason too; on the caller's, the caller still holds such work.
template <class Step, class Lost>
void HandToStrand(const Strand& strand, bool now, Step step, Lost lost) noexcept {
  try {
    if (now && strand.get_inner_executor().running_in_this_thread()) {
      boost::asio::dispatch(strand, std::move(step));
      return;
    }
    boost::asio::post(strand.get_inner_executor(), [strand, step = std::move(step), lost]() mutable noexcept {
      try {
        boost::asio::dispatch(strand, std::move(step));
      } catch (...) {
        lost();
        utility::LostWork::HandOver(utility::ThrownError());
      }
    });
  } catch (...) {
    lost();
  }
}

// The failure with which the requests of a failed connection complete: code 10, the reason as text
// (or the code alone when there is no memory for the text).
Error RequestFailure(const boost::system::error_code& reason) noexcept {
  Error failure;
  failure.code = kErrorCancelled;
  try {
    failure.text = reason.message();
  } catch (...) {
  }
  return failure;
}

// A completion of Connect that throws is reported; it has run all the same.
void RunCompletion(const Client::ConnectCompletion& completion, const boost::system::error_code& error) noexcept {
  try {
    completion(error);
  } catch (const std::exception& e) {
    ReportCallbackFailure("Connect", e.what());
  } catch (...) {
    ReportCallbackFailure("Connect", "unknown exception");
  }
}

// Every CR and every LF separates; empty pieces are kept.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(c);
    }
  }
  return pieces;
}

}  // namespace

struct Client::TlsStream : boost::asio::ssl::stream<boost::asio::ip::tcp::socket&> {
  using stream::stream;
};

// What the receive loop reads next, and into which part of the read buffer.
struct Client::NextRead {
  std::shared_ptr<sock::TcpSocket> socket;
  std::shared_ptr<TlsStream> stream;
  boost::asio::mutable_buffer space;
  std::size_t wanted;
};

// What one Connect carries through its steps.
struct Client::ConnectAttempt {
  std::shared_ptr<sock::TcpSocket> socket;
  std::string host;
  std::uint16_t port = 0;
  bool tls = false;
  bool verify = true;
  ConnectCompletion completion;
  std::shared_ptr<sock::ConnectionBlock> block;  // the socket layer's, set when it delivers its result
  std::shared_ptr<TlsStream> stream;
  std::atomic<bool> reported{false};  // the completion has run (or Connect reported it itself)
  // Set once the completion is about to run with a failure, which `result` then holds.
  std::atomic<bool> failed{false};
  boost::system::error_code result;
  // Why the connection failed under this attempt's own steps (a handler that threw), under the client
  // mutex: what the attempt reports instead of having been replaced.
  boost::system::error_code failure;
  // Bounds the TLS handshake and the upgrade exchange (set on the strand before they start).
  std::unique_ptr<boost::asio::steady_timer> deadline;
};

// One operation in flight: its handler holds it, and it ends the operation when the handler's last copy
// goes without having run. While a throw unwinds (inside Boost.Asio, before the handler could run) it
// waits on its thread for the throw's reason, which the catcher hands over; otherwise (its io context
// shut down) it ends the operation at once as aborted. Made with `ran_` set, so that a throw while it is
// made ends nothing; Make arms it once the handler can be given out.
class Client::InFlight final : public utility::LostWork {
 public:
  static std::shared_ptr<InFlight> Make(std::weak_ptr<Client> client, std::shared_ptr<sock::TcpSocket> socket,
                                        std::shared_ptr<ConnectAttempt> attempt) {
    std::shared_ptr<InFlight> op(new InFlight(std::move(client), std::move(socket), std::move(attempt)), &Release);
    op->ran_ = false;
    return op;
  }
  // The handler runs (and ends the operation itself), or its start threw to a caller that ends it.
  void Ran() noexcept { ran_ = true; }
  const std::shared_ptr<sock::TcpSocket>& Socket() const { return socket_; }
  const std::shared_ptr<ConnectAttempt>& Attempt() const { return attempt_; }

 private:
  InFlight(std::weak_ptr<Client> client, std::shared_ptr<sock::TcpSocket> socket,
           std::shared_ptr<ConnectAttempt> attempt)
      : client_(std::move(client)), socket_(std::move(socket)), attempt_(std::move(attempt)) {}
  ~InFlight() = default;

  static void Release(InFlight* op) noexcept {
    if (op->ran_) {
      delete op;
    } else if (std::uncaught_exceptions() > 0) {
      utility::LostWork::File(op);
    } else if (const auto unclaimed = utility::LostWork::Unclaimed()) {
      // Left behind by a throw that could not be tied to it (its handler queued on the strand, whose
      // scheduling then failed): that throw is why it never ran.
      op->Lost(unclaimed);
    } else {
      op->Lost(boost::asio::error::operation_aborted);
    }
  }
  void Lost(const boost::system::error_code& reason) noexcept override {
    if (auto client = client_.lock()) {
      client->Fail(reason, socket_, attempt_);
    } else if (attempt_) {
      CompleteConnect(*attempt_, reason);
    }
    delete this;
  }

  std::weak_ptr<Client> client_;
  std::shared_ptr<sock::TcpSocket> socket_;
  std::shared_ptr<ConnectAttempt> attempt_;
  std::atomic<bool> ran_{true};
};

template <class Step>
void Client::Guarded(const std::shared_ptr<sock::TcpSocket>& socket, const std::shared_ptr<ConnectAttempt>& attempt,
                     Step&& step) noexcept {
  try {
    step();
  } catch (...) {
    const auto reason = utility::ThrownError();
    Fail(reason, socket, attempt);
    // Operations whose handlers this throw destroyed on its way here end with it too.
    utility::LostWork::HandOver(reason);
  }
  KeepStrandInvokerBlock();
}

template <class Step, class Start>
void Client::Launch(const std::shared_ptr<sock::TcpSocket>& socket, const std::shared_ptr<ConnectAttempt>& attempt,
                    Step&& step, Start&& start) {
  // Held here while it starts, so that a throw of `start` never finds it lost: the caller's guard ends it.
  auto op = InFlight::Make(weak_from_this(), socket, attempt);
  try {
    start(boost::asio::bind_executor(
        strand_, [self = shared_from_this(), op, step = std::forward<Step>(step)](const auto&... args) {
          op->Ran();
          self->Guarded(op->Socket(), op->Attempt(), [&] { step(args...); });
        }));
  } catch (...) {
    op->Ran();
    throw;
  }
}

void Client::Fail(const boost::system::error_code& reason, const std::shared_ptr<sock::TcpSocket>& socket,
                  const std::shared_ptr<ConnectAttempt>& attempt) noexcept {
  bool current = false;
  {
    Lock lock(*mutex_);
    current = IsCurrent(socket);
    if (current && attempt_) attempt_->failure = reason;
  }
  if (current) FailRequests(reason);
  if (attempt) CompleteConnect(*attempt, reason);
}

void Client::FailRequests(const boost::system::error_code& reason) noexcept {
  const Error failure = RequestFailure(reason);
  TearDown(&failure);
}

Client::Client(boost::asio::io_context& io_context, const std::shared_ptr<lockscope::Mutex>& mutex)
    : io_context_(io_context),
      mutex_(OwnMutexIfNone(mutex)),
      strand_(boost::asio::make_strand(io_context.get_executor())),
      socket_(std::make_shared<sock::TcpSocket>(boost::asio::any_io_executor(strand_))),
      tls_context_(MakeTlsContext(tls_context_error_)),
      read_buffer_(std::make_unique<boost::asio::streambuf>()),
      gone_(kErrorCancelled, kTextNotConnected),
      registries_(owner_, mutex_),
      write_buffer_(std::make_shared<Buffer>(kBufferDecay)) {
  // Verified by default against the system's trust store, which the first TLS connect loads (a whole
  // store is costly, and ConfigureTls may name a file instead).
  if (tls_context_) {
    boost::system::error_code ignored;
    tls_context_->set_verify_mode(boost::asio::ssl::verify_peer, ignored);
  }
  inflate_stream_.zalloc = Z_NULL;
  inflate_stream_.zfree = Z_NULL;
  inflate_stream_.opaque = Z_NULL;
  inflate_stream_.avail_in = 0;
  inflate_stream_.next_in = Z_NULL;
  inflateInit(&inflate_stream_);
}

Client::~Client() {
  // Every request ends here, while all of this object's members still exist: a callback completed by
  // the tear-down may issue a new request, which the next round cancels. What the registries' own
  // destructors would find later runs on a client whose members are going.
  do {
    Client::Destroy();
  } while (registries_.AnyPending());
  inflateEnd(&inflate_stream_);
}

Error Client::ConfigureTls(const TlsSettings& settings) {
  try {
    Lock lock(*mutex_);
    boost::system::error_code error;
    if (!settings.trustFile.empty() || !tls_settings_.trustFile.empty() || !tls_context_) {
      // A fresh context, so that a file replaces the system store instead of adding to it, and the system
      // store replaces a file. The store is loaded by the first TLS connect that verifies with it.
      auto context = MakeTlsContext(error);
      if (!context) return Error(1, "Cannot make the TLS context: " + error.message());
      if (!settings.trustFile.empty()) {
        error = LoadTrustFile(*context, settings.trustFile);
        if (error) return Error(1, "Cannot load trust file " + settings.trustFile + ": " + error.message());
      }
      tls_context_ = std::move(context);
      system_store_loaded_ = false;
    }
    tls_context_->set_verify_mode(settings.verify ? boost::asio::ssl::verify_peer : boost::asio::ssl::verify_none,
                                  error);
    tls_settings_ = settings;
    return Error();
  } catch (...) {
    Error failure = RequestFailure(utility::ThrownError());
    failure.code = 1;
    return failure;
  }
}

// ---- Tear-down -----------------------------------------------------------------------------------

void Client::Destroy() noexcept { TearDown(nullptr); }

void Client::TearDown(const Error* failure) noexcept {
  Lock lock(*mutex_);
  ++teardowns_;
  const bool had_attempt = attempt_ != nullptr;
  // Gone before the first request completes: one that a callback issues from here on is not sent, and
  // a later round takes it.
  attempt_.reset();
  gone_ = failure != nullptr ? EndingError(failure->code, failure->text.c_str())
                             : EndingError(kErrorCancelled, kTextCancelled);
  // No socket until the next Connect. Every handler of the old connection then finds itself stale, also
  // one that runs on another thread right now with the mutex released: it dispatches nothing more,
  // starts no read and writes nothing, so no notification follows this call.
  // The socket made with the client and never given to a connect (no attempt) has nothing to close.
  if (auto old_socket = std::move(socket_); old_socket && had_attempt) {
    HandToStrand(
        strand_, true,
        [old_socket]() {
          boost::system::error_code ignored;
          old_socket->Socket().close(ignored);
        },
        // No memory to hand the close to the strand: shutting the connection down (safe from any thread)
        // ends its operations all the same; the socket closes when its last handler lets it go.
        [old_socket]() noexcept { ::shutdown(old_socket->Socket().native_handle(), SHUT_RDWR); });
  }
  tls_stream_.reset();
  read_buffer_stale_ = true;
  Wipe(pending_buffer_);
  // A write in flight keeps its buffer, which overwrites its block when the write's completion lets it go.
  if (write_in_flight_) write_buffer_.reset();
  write_in_flight_ = false;
  transport_ready_ = false;
  // The requests complete last, with nothing of the connection left: a callback may tear down again
  // (which would otherwise take the socket without closing it, and the pending read would hold the client
  // for as long as the peer keeps quiet) or connect anew (whose connection nothing here then touches).
  EndRequests(failure);
}

bool Client::EndIfGone() noexcept {
  if (attempt_ && !attempt_->failed.load(std::memory_order_acquire)) return false;
  if (teardown_depth_ == 0) {
    if (attempt_) {
      const Error failure = RequestFailure(attempt_->result);
      EndRequests(&failure);
    } else {
      EndRequests(&gone_);
    }
  }
  return true;
}

void Client::EndRequestsOfAFailedConnect() noexcept {
  Lock lock(*mutex_);
  if (attempt_ && attempt_->failed.load(std::memory_order_acquire)) EndIfGone();
}

void Client::EndRequests(const Error* failure) noexcept {
  ++teardown_depth_;
  do {
    registries_.CancelAll(failure);
  } while (registries_.AnyPending());
  --teardown_depth_;
}

// ---- Connecting ----------------------------------------------------------------------------------

std::weak_ptr<sock::ConnectionBlock> Client::Connect(const sock::ProxyParams& proxy, const std::string& host,
                                                     std::uint16_t port, bool tls, ConnectCompletion completion) {
  Destroy();
  std::shared_ptr<ConnectAttempt> attempt;
  try {
    attempt = std::make_shared<ConnectAttempt>();
    attempt->socket = std::make_shared<sock::TcpSocket>(boost::asio::any_io_executor(strand_));
    attempt->host = host;
    attempt->port = port;
    attempt->tls = tls;
    // A copy: the failure below still has the caller's. Requests issued while the connect runs are
    // pending on it; when it fails they end with its reason then, not by their reply timers.
    attempt->completion = [weak = weak_from_this(), completion](const boost::system::error_code& error) {
      if (error) {
        if (auto self = weak.lock()) self->EndRequestsOfAFailedConnect();
      }
      completion(error);
    };
    boost::system::error_code no_context;
    {
      Lock lock(*mutex_);
      if (tls && !tls_context_) {
        no_context = tls_context_error_;
      } else {
        socket_ = attempt->socket;
        attempt_ = attempt;
        attempt->verify = tls_settings_.verify;
      }
    }
    if (no_context) {
      ReportConnect(completion, no_context);
      return {};
    }
    std::weak_ptr<Client> weak = weak_from_this();
    // The socket layer's steps hold the completion: when one of them is destroyed unrun, so is `op`.
    auto op = InFlight::Make(weak, attempt->socket, attempt);
    try {
      return sock::Connect(
          attempt->socket, proxy, host, port,
          [weak, op](const boost::system::error_code& error, const std::shared_ptr<sock::ConnectionBlock>& block) {
            op->Ran();
            const auto& attempt = op->Attempt();
            auto self = weak.lock();
            if (!self) {
              CompleteConnect(*attempt, errc::make_error_code(errc::connection_aborted));
              return;
            }
            self->Guarded(attempt->socket, attempt, [&] { self->HandleConnect(error, block, attempt); });
          });
    } catch (...) {
      op->Ran();
      throw;
    }
  } catch (...) {
    // Not started: nothing else reports this attempt.
    const auto reason = utility::ThrownError();
    if (attempt) attempt->reported = true;
    Fail(reason, attempt ? attempt->socket : nullptr, nullptr);
    ReportConnect(completion, reason);
    return {};
  }
}

namespace {

// A result of Connect on its way to the strand: delivered there, or, when its handler goes unrun (no
// memory to queue or schedule it), wherever that handler goes.
struct ConnectReport {
  ConnectReport(Client::ConnectCompletion completion, const boost::system::error_code& error)
      : completion(std::move(completion)), error(error) {}
  ConnectReport(const ConnectReport&) = delete;
  ConnectReport& operator=(const ConnectReport&) = delete;
  ~ConnectReport() { Deliver(); }
  void Deliver() noexcept {
    if (!delivered.exchange(true)) RunCompletion(completion, error);
  }
  Client::ConnectCompletion completion;
  boost::system::error_code error;
  std::atomic<bool> delivered{false};
};

}  // namespace

void Client::ReportConnect(const ConnectCompletion& completion, const boost::system::error_code& error) noexcept {
  std::shared_ptr<ConnectReport> report;
  try {
    report = std::make_shared<ConnectReport>(completion, error);
  } catch (...) {
    RunCompletion(completion, error);
    return;
  }
  HandToStrand(
      strand_, false, [report] { report->Deliver(); }, [report]() noexcept { report->Deliver(); });
}

// Once the socket layer has delivered its result (HandleConnect sets the block pending again for the
// steps that follow), the block's flag gates the completion against the holder of the returned handle;
// `reported` gates it against a report of Connect itself.
void Client::CompleteConnect(ConnectAttempt& attempt, const boost::system::error_code& error) noexcept {
  std::unique_lock<lockscope::Mutex> gate;
  if (attempt.block) {
    gate = std::unique_lock<lockscope::Mutex>(attempt.block->mutex_);
    if (!attempt.block->pending_) return;
    attempt.block->pending_ = false;
  }
  if (attempt.reported.exchange(true)) return;
  if (attempt.deadline) attempt.deadline->cancel();
  // A step that failed for want of memory says so, whichever layer failed it and however it named that.
  const auto reason = error ? NoMemoryOr(error, error) : error;
  if (reason) {
    attempt.result = reason;
    attempt.failed.store(true, std::memory_order_release);
  }
  RunCompletion(attempt.completion, reason);
}

void Client::HandleConnect(const boost::system::error_code& error, const std::shared_ptr<sock::ConnectionBlock>& block,
                           const std::shared_ptr<ConnectAttempt>& attempt) {
  // Runs under the block's mutex, after the socket layer cleared its pending flag. From here every result
  // goes through CompleteConnect, at most once.
  attempt->block = block;
  block->pending_ = true;
  if (error) {
    CompleteConnect(*attempt, error);
    return;
  }
  if (!attempt->tls) {
    bool current = false;
    boost::system::error_code failure = boost::asio::error::operation_aborted;
    {
      Lock lock(*mutex_);
      if (IsCurrent(attempt->socket)) {
        // Tunnel bytes that came with a proxy's reply are the first bytes of the frame stream.
        const std::string early = attempt->socket->TakeBufferedInput();
        if (read_buffer_stale_) DiscardReadBuffer();
        read_buffer_stale_ = false;
        auto space = read_buffer_->prepare(early.size());
        std::memcpy(space.data(), early.data(), early.size());
        read_buffer_->commit(early.size());
        transport_ready_ = true;
        StartWriteIfReady();
        HandleRead(boost::system::error_code(), 0, attempt->socket);
        current = IsCurrent(attempt->socket);  // the loop may have ended the connection already
        if (attempt->failure) failure = attempt->failure;
      }
    }
    CompleteConnect(*attempt, current ? error : failure);
    return;
  }
  if (!attempt->socket->BufferedInput().empty()) {
    // A TLS server never speaks before the client's hello: such bytes mean a broken tunnel.
    CompleteConnect(*attempt, errc::make_error_code(errc::bad_message));
    return;
  }
  {
    Lock lock(*mutex_);
    if (!tls_context_) {
      CompleteConnect(*attempt, tls_context_error_);
      return;
    }
    if (attempt->verify && tls_settings_.trustFile.empty() && !system_store_loaded_) {
      boost::system::error_code store_error;
      tls_context_->set_default_verify_paths(store_error);
      if (store_error) {
        CompleteConnect(*attempt, store_error);
        return;
      }
      system_store_loaded_ = true;
    }
    // asio's stream would make its session with SSL_new and refuse a null one only when OpenSSL queued
    // an error for it, which an exhausted heap may not have done: it then goes on with a null session.
    // The session is made and checked here instead.
    std::unique_ptr<SSL, decltype(&SSL_free)> session(SSL_new(tls_context_->native_handle()), &SSL_free);
    if (!session) {
      CompleteConnect(*attempt, utility::MakeErrorCode(utility::Thrown::kBadAlloc));
      return;
    }
    void* memory = ::operator new(sizeof(TlsStream));
    TlsStream* stream = nullptr;
    try {
      // The stream owns the session from here, also when its constructor throws.
      stream = new (memory) TlsStream(attempt->socket->Socket(), session.release());
    } catch (...) {
      ::operator delete(memory);
      throw;
    }
    auto socket = attempt->socket;
    attempt->stream = std::shared_ptr<TlsStream>(stream, [socket](TlsStream* stream) { delete stream; });
  }
  if (SSL_get_rbio(attempt->stream->native_handle()) == nullptr) {
    // The stream's constructor does not check that OpenSSL could make the memory pair between the
    // session and the socket (it fails only when memory runs out); without it every later call on the
    // session would dereference null.
    CompleteConnect(*attempt, utility::MakeErrorCode(utility::Thrown::kBadAlloc));
    return;
  }
  if (attempt->verify) {
    // Boost.Asio keeps the verify callback in the session's application data and loses it (a leak, and
    // a connect refused for no given reason) when OpenSSL has no memory for that slot: the slot is made
    // here first, so that a failure ends the connect with its cause.
    if (SSL_set_app_data(attempt->stream->native_handle(), nullptr) != 1) {
      CompleteConnect(*attempt, utility::MakeErrorCode(utility::Thrown::kBadAlloc));
      return;
    }
    attempt->stream->set_verify_callback(boost::asio::ssl::host_name_verification(attempt->host));
  }
  if (!IsIpLiteral(attempt->host)) {
    // Server name indication carries names only, never address literals.
    SSL_set_tlsext_host_name(attempt->stream->native_handle(), attempt->host.c_str());
  }
  // A peer that stops answering would leave the connect waiting for ever, and so would OpenSSL when an
  // allocation fails where it can queue no reason: it may then ask for more input after it has dropped
  // the bytes that came (the server's answer), and both sides wait for each other. The bound runs on
  // the io context, apart from the strand on which the connect's own steps wait.
  attempt->deadline = std::make_unique<boost::asio::steady_timer>(io_context_, HandshakeTimeout());
  attempt->deadline->async_wait([weak = weak_from_this(), weak_attempt = std::weak_ptr<ConnectAttempt>(attempt)](
                                    const boost::system::error_code& error) {
    if (error) return;  // cancelled: the connect has ended
    const auto late = weak_attempt.lock();
    if (!late || late->reported.load()) return;
    // Reported before the tear-down, whose aborted handshake or read would otherwise report itself first.
    // A wait that ends while the process has no memory left is OpenSSL's lost answer, not a silent peer.
    const auto reason =
        MemoryLeft() ? errc::make_error_code(errc::timed_out) : utility::MakeErrorCode(utility::Thrown::kBadAlloc);
    CompleteConnect(*late, reason);
    if (auto self = weak.lock()) self->Fail(reason, late->socket, nullptr);
  });
  Launch(
      attempt->socket, attempt,
      [this, attempt](const boost::system::error_code& handshake_error) {
        SendUpgradeRequest(handshake_error, attempt);
      },
      [&](auto handler) {
        attempt->stream->async_handshake(boost::asio::ssl::stream_base::client, std::move(handler));
      });
}

void Client::SendUpgradeRequest(const boost::system::error_code& error,
                                const std::shared_ptr<ConnectAttempt>& attempt) {
  if (error) {
    CompleteConnect(*attempt, error);
    return;
  }
  if (SSL_is_init_finished(attempt->stream->native_handle()) != 1) {
    CompleteConnect(*attempt, SilentTlsFailure());
    return;
  }
  // An IPv6 literal is bracketed in the Host line, as HTTP requires.
  auto request = std::make_shared<std::string>(
      "GET /tavorin HTTP/1.1\r\nHost: " + sock::HostPortText(attempt->host, attempt->port) +
      "\r\nUpgrade: tavorin\r\n\r\n");
  Launch(
      attempt->socket, attempt,
      [this, attempt, request](const boost::system::error_code& write_error, std::size_t written) {
        if (write_error) {
          CompleteConnect(*attempt, write_error);
          return;
        }
        if (written < request->size()) {
          CompleteConnect(*attempt, SilentTlsFailure());
          return;
        }
        ReadUpgradeReply(attempt);
      },
      [&](auto handler) {
        boost::asio::async_write(*attempt->stream, boost::asio::buffer(*request), std::move(handler));
      });
}

void Client::ReadUpgradeReply(const std::shared_ptr<ConnectAttempt>& attempt) {
  boost::asio::mutable_buffer space;
  {
    Lock lock(*mutex_);
    if (IsCurrent(attempt->socket) && read_buffer_stale_) {
      DiscardReadBuffer();
      read_buffer_stale_ = false;
    }
    space = read_buffer_->prepare(4096);
  }
  Launch(
      attempt->socket, attempt,
      [this, attempt](const boost::system::error_code& error, std::size_t bytes) {
        HandleUpgradeRead(error, bytes, attempt);
      },
      [&](auto handler) { attempt->stream->async_read_some(space, std::move(handler)); });
}

void Client::HandleUpgradeRead(const boost::system::error_code& error, std::size_t bytes,
                               const std::shared_ptr<ConnectAttempt>& attempt) {
  if (error) {
    CompleteConnect(*attempt, NoMemoryOr(error, errc::make_error_code(errc::bad_message)));
    return;
  }
  if (bytes == 0) {
    CompleteConnect(*attempt, SilentTlsFailure());
    return;
  }
  std::size_t header_length = 0;
  boost::system::error_code failure;
  {
    Lock lock(*mutex_);
    if (!IsCurrent(attempt->socket)) {
      failure = boost::asio::error::operation_aborted;
    } else {
      read_buffer_->commit(bytes);
      const std::string_view data(static_cast<const char*>(read_buffer_->data().data()), read_buffer_->size());
      const auto end = data.find(kHeaderEnd);
      if (end != std::string_view::npos && end + kHeaderEnd.size() <= kUpgradeReplyLimit) {
        header_length = end + kHeaderEnd.size();
      } else if (data.size() >= kUpgradeReplyLimit) {
        DiscardReadBuffer();
        failure = errc::make_error_code(errc::bad_message);
      }
    }
  }
  // The connect's block is never locked under the client mutex (the completion takes them the other way).
  if (failure) {
    CompleteConnect(*attempt, failure);
  } else if (header_length == 0) {
    ReadUpgradeReply(attempt);
  } else {
    HandleUpgradeResponse(header_length, attempt);
  }
}

void Client::HandleUpgradeResponse(std::size_t header_length, const std::shared_ptr<ConnectAttempt>& attempt) {
  std::string header;
  {
    Lock lock(*mutex_);
    if (IsCurrent(attempt->socket) && read_buffer_->size() >= header_length) {
      header.assign(static_cast<const char*>(read_buffer_->data().data()), header_length);
      read_buffer_->consume(header_length);
    }
  }
  if (header.empty()) {
    CompleteConnect(*attempt, boost::asio::error::operation_aborted);
    return;
  }
  const auto lines = SplitLines(header);
  if (lines.front() != "HTTP/1.1 200 OK" || !HasVersionHeader(lines)) {
    // Without the version header the server has not taken up the framed protocol on this TLS
    // connection; frames must never go beneath the TLS layer.
    CompleteConnect(*attempt, errc::make_error_code(errc::bad_message));
    return;
  }
  bool current = false;
  boost::system::error_code failure = boost::asio::error::operation_aborted;
  {
    Lock lock(*mutex_);
    current = IsCurrent(attempt->socket);
    if (current) {
      tls_stream_ = attempt->stream;
      transport_ready_ = true;
      StartWriteIfReady();
      current = IsCurrent(attempt->socket);  // the write may have failed the connection already
      if (attempt->failure) failure = attempt->failure;
    }
  }
  if (!current) {
    // Replaced by a later Connect, torn down or failed meanwhile: this connect did not succeed.
    CompleteConnect(*attempt, failure);
    return;
  }
  CompleteConnect(*attempt, boost::system::error_code());
  Lock lock(*mutex_);
  HandleRead(boost::system::error_code(), 0, attempt->socket);
}

// ---- Receiving frames ----------------------------------------------------------------------------

// The read is started after the client mutex is released: starting it may already decrypt a TLS record
// that arrived, and requests issued meanwhile should not wait for that. The socket, the stream and the
// read buffer belong to the strand, on which all of this runs.
void Client::DiscardReadBuffer() { read_buffer_->consume(read_buffer_->size()); }

Client::NextRead Client::ReadMore(std::size_t missing) {
  // A large frame is read to its end by a few composed reads: TLS hands over at most one record (16 KiB)
  // per read, and a completion per record would take the strand and the mutex each time. Each read asks
  // for at most what the buffer already holds (and kReadSize at least), so the space doubles as the body
  // arrives: a header announcing a huge body reserves memory only in step with the bytes that came.
  const std::size_t wanted =
      std::clamp<std::size_t>(missing, 1, std::min(kLargestRead, std::max(kReadSize, read_buffer_->size())));
  return NextRead{socket_, tls_stream_, read_buffer_->prepare(std::max(wanted, kReadSize)), wanted};
}

void Client::StartRead(const NextRead& next) {
  // The read holds the stream it reads from: a tear-down drops the client's reference meanwhile.
  Launch(
      next.socket, nullptr,
      [this, socket = next.socket, stream = next.stream, wanted = next.wanted](const boost::system::error_code& error,
                                                                               std::size_t bytes) {
        HandleRead(!error && bytes < wanted ? SilentTlsFailure() : error, bytes, socket);
      },
      [&](auto handler) {
        if (next.stream) {
          boost::asio::async_read(*next.stream, next.space, boost::asio::transfer_at_least(next.wanted),
                                  std::move(handler));
        } else {
          boost::asio::async_read(next.socket->Socket(), next.space, boost::asio::transfer_at_least(next.wanted),
                                  std::move(handler));
        }
      });
}

void Client::HandleRead(const boost::system::error_code& error, std::size_t bytes,
                        const std::shared_ptr<sock::TcpSocket>& socket) {
  std::optional<NextRead> next;
  {
    ReceiveLock lock(*mutex_);
    next = ReceiveFrames(lock, error, bytes, socket);
  }
  if (next) StartRead(*next);
}

std::optional<Client::NextRead> Client::ReceiveFrames(ReceiveLock& lock, const boost::system::error_code& error,
                                                      std::size_t bytes,
                                                      const std::shared_ptr<sock::TcpSocket>& socket) {
  if (!IsCurrent(socket)) return std::nullopt;
  if (error || !socket_->Socket().is_open()) {
    DiscardReadBuffer();
    // A read that failed for want of memory did not see the connection close: the requests that wait
    // for their replies end with that reason, not as cancelled by the tear-down that follows.
    if (const auto no_memory = NoMemoryReason(error)) FailRequests(no_memory);
    OnDisconnected();
    return std::nullopt;
  }
  read_buffer_->commit(bytes);
  while (IsCurrent(socket) && socket_->Socket().is_open()) {
    if (read_buffer_->size() < MessageHeader::kSize) return ReadMore(0);
    const auto* data = static_cast<const std::uint8_t*>(read_buffer_->data().data());
    const MessageHeader header = MessageHeader::Parse(data);
    if (header.length > kBodyLimit) {
      boost::system::error_code ignored;
      socket_->Socket().close(ignored);
      DiscardReadBuffer();
      OnDisconnected();
      return std::nullopt;
    }
    const std::size_t frame = MessageHeader::kSize + header.length;
    if (read_buffer_->size() < frame) return ReadMore(frame - read_buffer_->size());
    OnFrame(header.Type(), static_cast<std::uint32_t>(frame));
    if (!IsCurrent(socket)) break;  // torn down from the notification
    DispatchMessage(header.IsError(), header.IsCompressed(), header.Type(), header.sequence,
                    header.length == 0 ? nullptr : data + MessageHeader::kSize, header.length, &lock);
    // A tear-down, from inside the frame or from another thread while a reply was converted unlocked,
    // ends the loop: the rest of the buffer belongs to a connection that is gone, and the next
    // connection empties it before its first read.
    read_buffer_->consume(std::min(frame, read_buffer_->size()));
  }
  return std::nullopt;
}

// ---- Sending frames ------------------------------------------------------------------------------

// Frames may carry secrets (the authentication request does): the send buffers wipe a frame's bytes once
// they are written or dropped, and their allocator wipes every block they give back, so that neither a
// cleared buffer's spare capacity nor a block left behind by growing or shrinking holds an old frame.
void Client::Send(const void* first, std::size_t first_length, const void* second, std::size_t second_length) {
  const std::size_t queued = pending_buffer_.size();
  try {
    const auto* a = static_cast<const char*>(first);
    pending_buffer_.Insert(pending_buffer_.end(), a, a + first_length);
    if (second != nullptr && second_length > 0) {
      const auto* b = static_cast<const char*>(second);
      pending_buffer_.Insert(pending_buffer_.end(), b, b + second_length);
    }
  } catch (...) {
    // A header without its body would garble every frame after it.
    OPENSSL_cleanse(pending_buffer_.data() + queued, pending_buffer_.size() - queued);
    pending_buffer_.erase(pending_buffer_.begin() + static_cast<std::ptrdiff_t>(queued), pending_buffer_.end());
    throw;
  }
  StartWriteIfReady();
}

// One write in flight, carrying everything queued up to its start. Nothing is written before the
// connection can carry frames (the TLS stream installed, or a plain connection made).
// When it cannot start the write (no memory), the connection fails with the reason: the frames it
// carries would otherwise wait for a write that nothing starts.
void Client::StartWriteIfReady() noexcept {
  if (write_in_flight_ || !transport_ready_ || pending_buffer_.empty()) return;
  const auto socket = socket_;
  try {
    if (!write_buffer_) write_buffer_ = std::make_shared<Buffer>(kBufferDecay);
    auto buffer = write_buffer_;
    auto stream = tls_stream_;
    // Runs here (the caller's lock held) or later on a thread of the io context (unlocked), when the
    // write could not reach the strand: unless a tear-down has dropped the write meanwhile, the frames
    // that never left go, and so does the connection whose requests wait for their replies.
    auto lost = [this, self = shared_from_this(), socket, buffer]() noexcept {
      Lock lock(*mutex_);
      if (!IsCurrent(socket)) return;
      Wipe(*buffer);
      write_in_flight_ = false;
      FailRequests(utility::MakeErrorCode(utility::Thrown::kBadAlloc));
    };
    std::swap(pending_buffer_, *write_buffer_);
    write_in_flight_ = true;
    try {
      Launch(
          socket, nullptr,
          [this, socket, buffer, stream]() {
            // The write holds the stream it writes to: a tear-down drops the client's reference meanwhile.
            Launch(
                socket, nullptr,
                [this, socket, buffer, stream](const boost::system::error_code& error, std::size_t bytes) {
                  HandleWrite(error, bytes, socket, buffer);
                },
                [&](auto handler) {
                  const auto bytes = boost::asio::buffer(buffer->data(), buffer->size());
                  if (stream) {
                    boost::asio::async_write(*stream, bytes, std::move(handler));
                  } else {
                    boost::asio::async_write(socket->Socket(), bytes, std::move(handler));
                  }
                });
          },
          // A request may come from any thread: the hand-over must not leave the strand stalled.
          [&](auto handler) { HandToStrand(strand_, true, std::move(handler), std::move(lost)); });
    } catch (...) {
      std::swap(pending_buffer_, *write_buffer_);
      write_in_flight_ = false;
      throw;
    }
  } catch (...) {
    const auto reason = utility::ThrownError();
    if (IsCurrent(socket)) FailRequests(reason);
  }
}

void Client::HandleWrite(const boost::system::error_code& error, std::size_t bytes,
                         const std::shared_ptr<sock::TcpSocket>& socket, const std::shared_ptr<Buffer>& buffer) {
  Lock lock(*mutex_);
  if (!IsCurrent(socket)) return;
  if (error) {
    // The receive loop notices the closed socket and reports the disconnection.
    boost::system::error_code ignored;
    socket_->Socket().close(ignored);
    return;
  }
  if (!write_buffer_ || buffer != write_buffer_) return;
  if (bytes < buffer->size()) {
    // The frames that did not leave would never be answered: their requests end now, with the cause.
    FailRequests(SilentTlsFailure());
    return;
  }
  bytes_sent_ += bytes;
  Wipe(*write_buffer_);
  write_in_flight_ = false;
  StartWriteIfReady();
}

void Client::Wipe(Buffer& buffer) {
  OPENSSL_cleanse(buffer.data(), buffer.size());
  buffer.clear();
}

bool Client::RequestMemoryHolds(std::string_view bytes) const {
  Lock lock(*mutex_);
  const auto holds = [bytes](const char* data, std::size_t size) {
    return std::string_view(data, size).find(bytes) != std::string_view::npos;
  };
  const auto builder = builder_.Memory();
  return holds(reinterpret_cast<const char*>(builder.data()), builder.size()) ||
         holds(pending_buffer_.data(), pending_buffer_.capacity()) ||
         (write_buffer_ && holds(write_buffer_->data(), write_buffer_->capacity()));
}

}  // namespace tavorin::client
