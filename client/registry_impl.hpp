#pragma once
// Definitions of the registry templates; included only by the registry_instances_*.cpp files, which
// instantiate them for every response struct.
#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

#include <boost/asio/post.hpp>

#include "client/error_response.hpp"
#include "client/registry.hpp"

namespace tavorin::client {

template <class X>
PendingRequest<X>::PendingRequest(boost::asio::any_io_executor executor, std::uint16_t sequence,
                                  Clock::time_point start, std::chrono::nanoseconds timeout,
                                  const ResponseCallback<X>& callback,
                                  const std::shared_ptr<ConnectionBlock>& connection)
    : sequence_(sequence), start_(start), timer_(std::move(executor)), callback_(callback), connection_(connection) {
  // Counted from now, not from start_, so that the elapsed time of a time-out is at least the timeout.
  timer_.expires_after(timeout);
}

template <class X>
ResponseRegistry<X>::ResponseRegistry(std::int32_t timeout, RegistryOwner& owner,
                                      std::shared_ptr<lockscope::Mutex> mutex, PendingSequences* pending)
    : timeout_(timeout), client_(&owner), mutex_(std::move(mutex)), pending_(pending) {
  if (!mutex_) mutex_ = std::make_shared<lockscope::Mutex>("tavorin::client::ResponseRegistry::mutex_");
}

template <class X>
ResponseRegistry<X>::~ResponseRegistry() {
  CancelAll();
}

template <class X>
std::weak_ptr<ConnectionBlock> ResponseRegistry<X>::AddCallback(std::uint16_t sequence,
                                                                const ResponseCallback<X>& callback) {
  std::lock_guard lock(*mutex_);
  auto block = std::make_shared<ConnectionBlock>(true);
  const auto start = Request::Clock::now();
  requests_.push_back(std::make_unique<Request>(client_->GetExecutor(), sequence, start,
                                                client_->ReplyTimeout(timeout_), callback, block));
  if (pending_) pending_->Add(sequence);
  Arm(*requests_.back());
  return block;
}

template <class X>
std::future<X> ResponseRegistry<X>::AddFuture(std::uint16_t sequence) {
  std::lock_guard lock(*mutex_);
  const auto start = Request::Clock::now();
  requests_.push_back(
      std::make_unique<Request>(client_->GetExecutor(), sequence, start, client_->ReplyTimeout(timeout_)));
  if (pending_) pending_->Add(sequence);
  Arm(*requests_.back());
  return requests_.back()->promise_.get_future();
}

template <class X>
void ResponseRegistry<X>::Arm(Request& request) {
  // The handler holds the registry, a weak reference to the owner and the sequence number, never the
  // request: it finds the request again under the mutex, or finds nothing.
  request.timer_.async_wait(
      [this, owner = client_->GetWeakOwner(), sequence = request.sequence_](const boost::system::error_code& error) {
        if (auto alive = owner.lock()) OnTimeout(error, sequence);
      });
}

template <class X>
typename ResponseRegistry<X>::Owner ResponseRegistry<X>::TakeOut(std::uint16_t sequence) {
  auto it = std::find_if(requests_.begin(), requests_.end(),
                         [sequence](const Owner& request) { return request->sequence_ == sequence; });
  if (it == requests_.end()) return nullptr;
  Owner request = std::move(*it);
  requests_.erase(it);
  if (pending_) pending_->Remove(sequence);
  return request;
}

// The one completion procedure of reply, time-out and cancellation. The request is already out of its
// registry, so a callback may register new requests (even in this registry). A callback that throws is
// reported and treated as having run: the registry is consistent whatever the callback does.
template <class X>
void ResponseRegistry<X>::Complete(Request& request, const X& response) {
  request.promise_.set_value(response);
  if (!request.callback_) return;
  std::lock_guard lock(request.connection_->mutex_);
  if (!request.connection_->connected_) return;
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Request::Clock::now() - request.start_);
  try {
    request.callback_(elapsed, response);
  } catch (const std::exception& e) {
    ReportCallbackFailure(X::kName, e.what());
  } catch (...) {
    ReportCallbackFailure(X::kName, "unknown exception");
  }
  request.connection_->connected_ = false;
}

template <class X>
void ResponseRegistry<X>::CancelAll() {
  std::lock_guard lock(*mutex_);
  // Newest first; the emptiness test runs again after every completion, so a request that a callback
  // registers here is cancelled by this same run.
  while (!requests_.empty()) {
    Owner request = std::move(requests_.back());
    requests_.pop_back();
    if (pending_) pending_->Remove(request->sequence_);
    Complete(*request, X(Error(kErrorCancelled, kTextCancelled)));
    // Destroying the request destroys its timer, which aborts the wait.
  }
}

template <class X>
void ResponseRegistry<X>::OnTimeout(const boost::system::error_code& error, std::uint16_t sequence) {
  if (error) return;  // cancelled or destroyed: the request was completed by someone else
  std::lock_guard lock(*mutex_);
  Owner request = TakeOut(sequence);
  if (!request) return;  // answered or cancelled while the expiry was queued
  request->timer_.cancel();
  Complete(*request, X(Error(kErrorTimeout, kTextTimeout)));
  request.reset();
  client_->Destroy();
}

template <class X>
void ResponseRegistry<X>::Post(std::uint16_t sequence, const X& response) {
  Post(sequence, X(response));
}

template <class X>
void ResponseRegistry<X>::Post(std::uint16_t sequence, X&& response) {
  // The closure owns the response; moving the closure into the executor's queue moves it along.
  boost::asio::post(client_->GetExecutor(), [this, owner = client_->GetWeakOwner(), sequence,
                                             response = std::move(response)]() {
    if (auto alive = owner.lock()) {
      std::lock_guard lock(*mutex_);
      Fulfil(sequence, response);
    }
  });
}

template <class X>
bool ResponseRegistry<X>::Fulfil(std::uint16_t sequence, const X& response) {
  std::lock_guard lock(*mutex_);
  Owner request = TakeOut(sequence);
  if (!request) return false;
  request->timer_.cancel();
  Complete(*request, response);
  return true;
}

template <class X>
std::size_t ResponseRegistry<X>::Size() const {
  std::lock_guard lock(*mutex_);
  return requests_.size();
}

template <class X>
bool ResponseRegistry<X>::IsPending(std::uint16_t sequence) const {
  std::lock_guard lock(*mutex_);
  return std::any_of(requests_.begin(), requests_.end(),
                     [sequence](const Owner& request) { return request->sequence_ == sequence; });
}

template <class X>
void HandleErrorResponse(ResponseRegistry<X>& registry, std::uint16_t sequence, const std::uint8_t* body,
                         std::uint64_t length) {
  registry.Post(sequence, X(ErrorFromErrorBody(body, length, VerificationFailureText<X>())));
}

}  // namespace tavorin::client

#define TAVORIN_INSTANTIATE_REGISTRY(R)                                                                  \
  template class tavorin::client::PendingRequest<R>;                                                    \
  template class tavorin::client::ResponseRegistry<R>;                                                  \
  template void tavorin::client::HandleErrorResponse<R>(tavorin::client::ResponseRegistry<R>&, std::uint16_t, \
                                                        const std::uint8_t*, std::uint64_t);
