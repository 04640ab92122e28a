#pragma once
// Definitions of the registry template; included only by the registry_instances_*.cpp files, which
// instantiate it for every response struct. Kept small: the order, the deadlines and the timer live in
// RegistryCore (registry.cpp), compiled once.
#include <cstddef>
#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>

#include "client/connection/error_response.hpp"
#include "client/connection/registry.hpp"
#include "client/requests/operations.hpp"

namespace tavorin::client {

template <class X>
ResponseRegistry<X>::ResponseRegistry(std::int32_t timeout, RegistryOwner& owner,
                                      std::shared_ptr<lockscope::Mutex> mutex, PendingSequences* pending)
    : RegistryCore(timeout, owner, std::move(mutex), pending) {}

template <class X>
ResponseRegistry<X>::~ResponseRegistry() {
  CancelAll();
}

// The free list always has room for every record, so that giving one back (on completion) never
// allocates.
template <class X>
std::uint32_t ResponseRegistry<X>::NewRecord() {
  if (!free_.empty()) {
    const std::uint32_t record = free_.back();
    free_.pop_back();
    return record;
  }
  free_.reserve(records_.size() + 1);
  records_.emplace_back();
  return static_cast<std::uint32_t>(records_.size() - 1);
}

template <class X>
void ResponseRegistry<X>::DropRecord(std::uint32_t record) noexcept {
  // A withdrawn request's future may still be held by the caller that is unwinding: its promise is
  // satisfied before it goes, since a promise dropped while its future waits stores a broken_promise,
  // which allocates (inside a destructor, where no memory means std::terminate). Nobody reads the
  // value, so it is the cancellation's code alone, made without allocating.
  if (std::optional<std::promise<X>>& promise = records_[record].promise) {
    Error bare;
    bare.code = kErrorCancelled;
    promise->set_value(ResponseOf(bare));
  }
  records_[record].promise.reset();
  records_[record].callback = nullptr;
  records_[record].connection.reset();
  free_.push_back(record);
}

// A registration that throws (no memory) leaves nothing behind: the request is not registered.
template <class X>
std::weak_ptr<ConnectionBlock> ResponseRegistry<X>::AddCallback(std::uint16_t sequence,
                                                                const ResponseCallback<X>& callback) {
  std::lock_guard lock(Mutex());
  auto block = std::make_shared<ConnectionBlock>(true);
  const std::uint32_t record = NewRecord();
  try {
    records_[record].callback = callback;
    records_[record].connection = block;
    Enter(sequence, record);
  } catch (...) {
    DropRecord(record);
    throw;
  }
  return block;
}

template <class X>
std::future<X> ResponseRegistry<X>::AddFuture(std::uint16_t sequence) {
  std::lock_guard lock(Mutex());
  const std::uint32_t record = NewRecord();
  try {
    auto future = records_[record].promise.emplace().get_future();
    Enter(sequence, record);
    return future;
  } catch (...) {
    DropRecord(record);
    throw;
  }
}

template <class X>
void ResponseRegistry<X>::WithdrawNewest() noexcept {
  Slot slot{};
  if (TakeNewest(slot)) DropRecord(slot.record);
}

// The one completion procedure of reply, time-out and cancellation. The request is already out of the
// order and its record back in the pool before anything of the caller's runs, so a callback may
// register new requests (even in this registry). A callback that throws is reported and treated as
// having run: the registry is consistent whatever the callback does.
template <class X>
void ResponseRegistry<X>::Complete(const Slot& slot, X&& response) noexcept {
  // Handing the response to the promise moves it into the state the promise made when the request was
  // registered: nothing is allocated there, and a move that could throw would end the process here.
  static_assert(std::is_nothrow_move_constructible_v<X>, "a response is moved, and moving must not throw");
  Record& record = records_[slot.record];
  std::optional<std::promise<X>> promise = std::move(record.promise);
  record.promise.reset();
  ResponseCallback<X> callback = std::move(record.callback);
  record.callback = nullptr;
  std::shared_ptr<ConnectionBlock> connection = std::move(record.connection);
  free_.push_back(slot.record);

  if (promise) {
    promise->set_value(std::move(response));
    return;
  }
  if (!callback) return;
  std::lock_guard lock(connection->mutex_);
  if (!connection->connected_) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - slot.start);
  try {
    callback(elapsed, response);
  } catch (const std::exception& e) {
    ReportCallbackFailure(X::kName, e.what());
  } catch (...) {
    ReportCallbackFailure(X::kName, "unknown exception");
  }
  connection->connected_ = false;
}

template <class X>
X ResponseRegistry<X>::ResponseOf(const Error& error) noexcept {
  try {
    return X(error);
  } catch (...) {
    Error bare;  // no text: nothing to allocate
    bare.code = error.code;
    return X(bare);
  }
}

template <class X>
void ResponseRegistry<X>::End(const Slot& slot, const Error& error) noexcept {
  Complete(slot, ResponseOf(error));
}

template <class X>
void ResponseRegistry<X>::CancelAll(const Error* reason) noexcept {
  std::lock_guard lock(Mutex());
  if (Empty()) return;
  const Error cancelled = reason != nullptr ? Error() : EndingError(kErrorCancelled, kTextCancelled);
  // Newest first; a request that a callback registers here is taken by a later round of this same run.
  Slot slot{};
  while (TakeNewest(slot)) End(slot, reason != nullptr ? *reason : cancelled);
}

template <class X>
void ResponseRegistry<X>::Post(std::uint16_t sequence, const X& response) {
  Post(sequence, X(response));
}

template <class X>
void ResponseRegistry<X>::Post(std::uint16_t sequence, X&& response) {
  auto held = std::make_shared<X>(std::move(response));
  PostToOwner([this, sequence, held]() { Fulfil(sequence, std::move(*held)); });
}

template <class X>
bool ResponseRegistry<X>::Fulfil(std::uint16_t sequence, X&& response) {
  std::lock_guard lock(Mutex());
  Slot slot{};
  if (!TakeOut(sequence, slot)) return false;
  Complete(slot, std::move(response));
  return true;
}

// The registry instances are spread over a few units so that none of them takes long to compile: unit
// `Unit` of `Units` instantiates the response structs whose first row's position leaves that remainder,
// and an empty stand-in for every other one.
template <class X>
constexpr std::size_t ResponseRow() {
  std::size_t row = 0;
  while (kOperations[row].response != X::kName) ++row;
  return row;
}

template <class X>
struct SkippedInstance {};
template <class X>
class ResponseRegistry<SkippedInstance<X>> {};

template <class X, std::size_t Unit, std::size_t Units>
using InstanceInUnit = std::conditional_t<ResponseRow<X>() % Units == Unit, X, SkippedInstance<X>>;

}  // namespace tavorin::client

// The number of registry_instances_<n>.cpp units, and the explicit instantiation of one response
// struct's registry in unit `Unit` (an empty stand-in when the struct belongs to another unit).
namespace tavorin::client {
inline constexpr std::size_t kRegistryUnits = 6;
}
#define TAVORIN_INSTANTIATE_REGISTRY(R, Unit)       \
  template class tavorin::client::ResponseRegistry< \
      tavorin::client::InstanceInUnit<tavorin::client::R, Unit, tavorin::client::kRegistryUnits>>;
