#pragma once
// The requests in flight of one response type: PendingRequest<X> is one request waiting for its reply,
// ResponseRegistry<X> holds them under their 16-bit sequence numbers. A request leaves its registry
// exactly once, under the owner's mutex, through one of three doors: its reply (Fulfil, reached through
// Post), its reply timer (OnTimeout) or the cancellation of the registry (CancelAll). All three complete
// it the same way (promise first, then the callback while its ConnectionBlock is connected).
//
// The templates are instantiated once per response struct in the registry_instances_*.cpp files.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

#include "client/connection_block.hpp"
#include "client/error.hpp"
#include "client/responses.hpp"
#include "lockscope/lockscope.hpp"

namespace tavorin::client {

// What a registry needs of the object that owns it (the server client): the executor on which reply
// timers and deliveries run, a weak reference to the owner that handlers lock before they touch the
// registry, and the tear-down that follows a time-out. The owner must be held by a std::shared_ptr for
// time-outs and deliveries to reach it.
class RegistryOwner {
 public:
  virtual boost::asio::any_io_executor GetExecutor() = 0;
  virtual std::weak_ptr<RegistryOwner> GetWeakOwner() = 0;
  // Completes every pending request of the owner with "Operation cancelled" and closes the connection.
  // Called with the owner's mutex held.
  virtual void Destroy() = 0;
  // Length of a reply time-out of the given whole seconds. Tests shorten it; the client keeps the default.
  virtual std::chrono::nanoseconds ReplyTimeout(std::int32_t seconds) const {
    return std::chrono::nanoseconds(static_cast<std::int64_t>(seconds) * 1000000000);
  }

 protected:
  ~RegistryOwner() = default;
};

template <class X>
using ResponseCallback = std::function<void(std::chrono::nanoseconds, const X&)>;

// How many requests are pending under each sequence number, over all the registries of one client, so
// that the client can tell whether a number is free without visiting every registry. The registries
// keep it up to date under the client's mutex, which also guards every read.
class PendingSequences {
 public:
  PendingSequences() : counts_(std::make_unique<std::uint32_t[]>(kNumbers)) {}
  void Add(std::uint16_t sequence) {
    ++counts_[sequence];
    ++total_;
  }
  void Remove(std::uint16_t sequence) {
    --counts_[sequence];
    --total_;
  }
  bool Contains(std::uint16_t sequence) const { return counts_[sequence] != 0; }
  bool Empty() const { return total_ == 0; }

 private:
  static constexpr std::size_t kNumbers = 65536;
  std::unique_ptr<std::uint32_t[]> counts_;
  std::size_t total_ = 0;
};

template <class X>
class PendingRequest {
 public:
  using Clock = std::chrono::steady_clock;

  // Future form when callback is empty and connection null; callback form otherwise.
  PendingRequest(boost::asio::any_io_executor executor, std::uint16_t sequence, Clock::time_point start,
                 std::chrono::nanoseconds timeout, const ResponseCallback<X>& callback = {},
                 const std::shared_ptr<ConnectionBlock>& connection = {});
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  std::uint16_t sequence_;
  Clock::time_point start_;
  boost::asio::steady_timer timer_;
  std::promise<X> promise_;
  ResponseCallback<X> callback_;
  std::shared_ptr<ConnectionBlock> connection_;
};

template <class X>
class ResponseRegistry {
 public:
  using Response = X;

  // mutex must not be null: it is the owner's mutex, shared so that the registry can still lock it while
  // the owner is being destroyed. pending, when given, counts this registry's requests and must outlive it.
  ResponseRegistry(std::int32_t timeout, RegistryOwner& owner, std::shared_ptr<lockscope::Mutex> mutex,
                   PendingSequences* pending = nullptr);
  ~ResponseRegistry();
  ResponseRegistry(const ResponseRegistry&) = delete;
  ResponseRegistry& operator=(const ResponseRegistry&) = delete;

  // Register a request whose frame carrying `sequence` has just been queued.
  std::weak_ptr<ConnectionBlock> AddCallback(std::uint16_t sequence, const ResponseCallback<X>& callback);
  std::future<X> AddFuture(std::uint16_t sequence);

  // Completes every pending request, newest first, with code 10 "Operation cancelled".
  void CancelAll();
  // What a reply timer runs when its wait ends; only a wait that really expired does anything.
  void OnTimeout(const boost::system::error_code& error, std::uint16_t sequence);
  // Hands a decoded reply to the owner's executor, where it fulfils the request (never inline). The
  // delivery keeps a copy of the response, or takes over one that the caller no longer needs.
  void Post(std::uint16_t sequence, const X& response);
  void Post(std::uint16_t sequence, X&& response);
  // Completes the oldest pending request with this sequence; false when there is none. The caller holds
  // the owner's mutex.
  bool Fulfil(std::uint16_t sequence, const X& response);

  std::int32_t Timeout() const { return timeout_; }
  std::size_t Size() const;
  bool IsPending(std::uint16_t sequence) const;

 private:
  using Request = PendingRequest<X>;
  using Owner = std::unique_ptr<Request>;

  Owner TakeOut(std::uint16_t sequence);
  void Arm(Request& request);
  static void Complete(Request& request, const X& response);

  std::int32_t timeout_;
  RegistryOwner* client_;
  std::shared_ptr<lockscope::Mutex> mutex_;
  PendingSequences* pending_;
  std::vector<Owner> requests_;
};

// Reports a user callback that threw; the request it belonged to is complete all the same.
void ReportCallbackFailure(std::string_view response, const char* what) noexcept;

#define TAVORIN_EXTERN_REGISTRY(R)         \
  extern template class PendingRequest<R>; \
  extern template class ResponseRegistry<R>;
#define TAVORIN_PLAIN_RESPONSE(R) TAVORIN_EXTERN_REGISTRY(R)
#define TAVORIN_PAYLOAD_RESPONSE(R) TAVORIN_EXTERN_REGISTRY(R)
#include "client/response_structs.def"
#undef TAVORIN_EXTERN_REGISTRY

}  // namespace tavorin::client
