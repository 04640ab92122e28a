#pragma once
// The requests in flight of one response type. ResponseRegistry<X> holds them under their 16-bit
// sequence numbers, in the order they were registered. A request leaves its registry exactly once,
// under the owner's mutex, through one of three doors: its reply (Fulfil), its deadline (the registry's
// timer) or the cancellation of the registry (CancelAll). All three complete it the same way: a future
// request's promise gets the response, a callback request's callback is called while its
// ConnectionBlock is connected.
//
// RegistryCore is everything that does not depend on the response type (the order, the deadlines and
// the one timer that watches them, the sequence bookkeeping) and is compiled once. ResponseRegistry<X>
// adds a pool of completion records and is instantiated per response struct in the
// registry_instances_*.cpp files; a unit instantiates the class of only the registries it touches.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/system/error_code.hpp>

#include "client/connection/connection_block.hpp"
#include "client/model/error.hpp"
#include "client/model/responses.hpp"
#include "lockscope/lockscope.hpp"

namespace tavorin::client {

// What a registry needs of the object that owns it (the server client): the executor on which the
// reply timer and posted deliveries run, a weak reference to the owner that handlers lock before they
// touch the registry, and the tear-down that follows a time-out. The owner must be held by a
// std::shared_ptr for time-outs and posted deliveries to reach it.
class RegistryOwner {
 public:
  virtual boost::asio::any_io_executor GetExecutor() = 0;
  virtual std::weak_ptr<RegistryOwner> GetWeakOwner() = 0;
  // Completes every pending request of the owner with "Operation cancelled" and closes the connection.
  // Called with the owner's mutex held.
  virtual void Destroy() = 0;
  // The same, for a registry's own work that threw (`reason`, see utility::ThrownError): the pending
  // requests end with the reason where the owner can give it. Never throws.
  virtual void Fail(const boost::system::error_code& /*reason*/) noexcept { Destroy(); }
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

class RegistryCore {
 public:
  using Clock = std::chrono::steady_clock;

  RegistryCore(const RegistryCore&) = delete;
  RegistryCore& operator=(const RegistryCore&) = delete;

  std::int32_t Timeout() const { return timeout_; }
  std::size_t Size() const;
  bool IsPending(std::uint16_t sequence) const;
  // What the timer runs when a wait ends. The oldest request whose deadline has passed fails with code
  // 11 "Operation timeout" and the owner is torn down; when none has (they were all answered), the timer
  // waits for the earliest deadline left. A wait that was replaced or aborted does nothing.
  void OnTimer(const boost::system::error_code& error, std::uint64_t generation);
  // Whether the timer waits for a deadline: only while a request is pending.
  bool TimerArmed() const;

 protected:
  // One pending request: its sequence, its completion record, when it was registered and its deadline.
  struct Slot {
    std::uint16_t sequence;
    std::uint32_t record;
    Clock::time_point start;
    Clock::time_point deadline;
  };

  // mutex must not be null: it is the owner's mutex, shared so that the registry can still lock it while
  // the owner is being destroyed. pending, when given, counts this registry's requests and must outlive it.
  RegistryCore(std::int32_t timeout, RegistryOwner& owner, std::shared_ptr<lockscope::Mutex> mutex,
               PendingSequences* pending);
  ~RegistryCore();

  // Puts a request at the end of the order with a deadline one reply time-out from now. `record` must not
  // belong to another pending request. Caller holds the mutex. When it throws (no memory for the entry
  // or the timer's wait), the request is not entered and the registry is as it was.
  void Enter(std::uint16_t sequence, std::uint32_t record);
  // Takes out the oldest pending request with this sequence; false when there is none.
  bool TakeOut(std::uint16_t sequence, Slot& taken);
  // Takes out the newest pending request; false when the registry is empty.
  bool TakeNewest(Slot& taken);
  // Completes the request of a taken-out slot with `error` (its text, or only its code when there is no
  // memory for the text).
  virtual void End(const Slot& slot, const Error& error) noexcept = 0;
  // Runs `delivery` on the owner's executor while the owner is alive.
  void PostToOwner(std::function<void()> delivery);

  lockscope::Mutex& Mutex() const { return *mutex_; }
  bool Empty() const { return live_ == 0; }  // the caller holds the mutex
  RegistryOwner& Owner() const { return *client_; }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // A pending request, kept under its record number: linked into the registration order and into the
  // chain of the requests that share its sequence (more than one only after the counter wrapped).
  struct Node {
    Slot slot;
    std::uint32_t older;
    std::uint32_t newer;
    std::uint32_t next_same;  // the next newer request with the same sequence
  };
  struct Chain {
    std::uint32_t first;
    std::uint32_t last;
  };

  void Arm(Clock::time_point deadline);
  void Disarm();
  // Unlinks a pending request (the first of its sequence's chain) and returns its slot.
  Slot Remove(std::uint32_t record);

  std::int32_t timeout_;
  RegistryOwner* client_;
  std::shared_ptr<lockscope::Mutex> mutex_;
  PendingSequences* pending_;
  // Every look-up goes through the sequence's chain or an end of the order, so a reply costs the same
  // however many requests came and went before it; a request that leaves is unlinked at once.
  std::vector<Node> nodes_;
  std::unordered_map<std::uint16_t, Chain> by_sequence_;
  std::uint32_t oldest_ = kNone;
  std::uint32_t newest_ = kNone;
  std::size_t live_ = 0;
  // One timer watches every deadline: it waits for the earliest one known when it was armed. A request
  // that leaves does not move it, and a wait that finds nothing due simply waits again; when the last
  // pending request leaves, the wait is cancelled, so that nothing keeps the executor busy.
  struct Timer;  // a boost::asio::steady_timer, made at the first request
  std::unique_ptr<Timer> timer_;
  Clock::time_point armed_ = Clock::time_point::max();
  std::uint64_t generation_ = 0;
};

template <class X>
class ResponseRegistry : public RegistryCore {
 public:
  using Response = X;

  ResponseRegistry(std::int32_t timeout, RegistryOwner& owner, std::shared_ptr<lockscope::Mutex> mutex,
                   PendingSequences* pending = nullptr);
  ~ResponseRegistry();

  // Register a request under `sequence`, before its frame is queued: what can fail here happens before
  // anything is sent.
  std::weak_ptr<ConnectionBlock> AddCallback(std::uint16_t sequence, const ResponseCallback<X>& callback);
  std::future<X> AddFuture(std::uint16_t sequence);
  // Takes back the newest registration (the request just added, whose frame could not be queued) without
  // completing it. The caller holds the owner's mutex.
  void WithdrawNewest() noexcept;

  // Completes every pending request, newest first, with code 10 "Operation cancelled", or with `reason`
  // when one is given (the connection failed). Never throws: without memory for the text a request
  // still completes, with the code alone.
  void CancelAll(const Error* reason = nullptr) noexcept;
  // Hands a reply to the owner's executor, where it fulfils the request (never inline). The delivery
  // keeps a copy of the response, or takes over one that the caller no longer needs.
  void Post(std::uint16_t sequence, const X& response);
  void Post(std::uint16_t sequence, X&& response);
  // Completes the oldest pending request with this sequence; false when there is none. A future takes
  // the response over. The caller holds the owner's mutex.
  bool Fulfil(std::uint16_t sequence, X&& response);
  bool Fulfil(std::uint16_t sequence, const X& response) { return Fulfil(sequence, X(response)); }

 private:
  // How one request completes: a promise (future requests) or a callback behind its block. Records are
  // pooled and reused; a callback request never makes a promise.
  struct Record {
    std::optional<std::promise<X>> promise;
    ResponseCallback<X> callback;
    std::shared_ptr<ConnectionBlock> connection;
  };

  std::uint32_t NewRecord();
  // Gives back a record whose registration failed.
  void DropRecord(std::uint32_t record) noexcept;
  // The response that ends a request with `error`, or with its code alone when there is no memory for
  // the text.
  static X ResponseOf(const Error& error) noexcept;
  void End(const Slot& slot, const Error& error) noexcept override;
  void Complete(const Slot& slot, X&& response) noexcept;

  std::vector<Record> records_;
  std::vector<std::uint32_t> free_;
};

// `code` with `text`, or with an empty text when there is no memory for it: ending a request never fails.
Error EndingError(int code, const char* text) noexcept;

// Reports a user callback that threw; the request it belonged to is complete all the same.
void ReportCallbackFailure(std::string_view response, const char* what) noexcept;

// The members of ResponseRegistry<X> are defined only in registry_impl.hpp, which only the instance units
// include, so no other unit can instantiate them and no `extern template` is declared here: it would make
// every includer instantiate the class of every response struct.

}  // namespace tavorin::client
