#pragma once
// The member definitions of OperationSignal<T>. Include only from the .cpp files that instantiate
// the template explicitly (threading rules: see operation_signal.hpp).
#include <array>
#include <cstdio>
#include <exception>
#include <future>
#include <mutex>
#include <type_traits>

#include "onvif/operation_signal.hpp"
#include "onvif/schema/reply_decoding.hpp"

namespace onvif {

template <class T>
OperationSignal<T>::OperationSignal(const std::shared_ptr<Client>& client, std::int32_t operation, bool authenticate,
                                    std::string action, bool addressing)
    : client_(client),
      operation_(operation),
      authenticate_(authenticate),
      action_(std::move(action)),
      addressing_(addressing) {}

template <class T>
OperationSignal<T>::~OperationSignal() {
  Destroy();
}

template <class T>
T OperationSignal<T>::ErrorResponse(const char* message) const {
  return FailedResponse<T>(client_, message);
}

template <class T>
CommandParams& OperationSignal<T>::Stamp(CommandParams& command) const {
  command.operation = operation_;
  command.authenticate = authenticate_;
  command.addressing = addressing_;
  command.action = action_;
  return command;
}

template <class T>
void OperationSignal<T>::Create(const std::string& url, const std::string& body, const AttachmentMap& attachments) {
  CommandParams command;
  command.url = url;
  command.body = body;
  command.attachments = attachments;
  Create(std::move(command));
}

template <class T>
void OperationSignal<T>::Create(CommandParams command) {
  if (!client_) return;  // torn down: nothing can be sent any more
  client_->SendCommand(std::move(Stamp(command)));
}

template <class T>
Connection OperationSignal<T>::CreateCallback(const std::string& url, const std::string& body, Callback callback) {
  return CreateCallback(url, body, AttachmentMap(), std::move(callback));
}

template <class T>
Connection OperationSignal<T>::CreateCallback(const std::string& url, const std::string& body,
                                              const AttachmentMap& attachments, Callback callback) {
  CommandParams command;
  command.url = url;
  command.body = body;
  command.attachments = attachments;
  return CreateCallback(std::move(command), std::move(callback));
}

template <class T>
Connection OperationSignal<T>::CreateCallback(CommandParams command, Callback callback) {
  if (!callback) return {};
  if (!client_) {
    callback(ErrorResponse(kSendFailedMessage));
    return {};
  }
  std::unique_lock<lockscope::Mutex> lock(*client_->GetMutex());
  Connection connection = Register(std::move(command), callback);
  if (connection.Expired()) {
    const T response = ErrorResponse(kSendFailedMessage);
    lock.unlock();
    callback(response);
  }
  return connection;
}

template <class T>
Connection OperationSignal<T>::Register(CommandParams command, Callback& callback) {
  if (!client_) return {};
  std::lock_guard<lockscope::Mutex> lock(*client_->GetMutex());
  // Sending and registering under one hold of the client mutex: a completion, which takes the same
  // mutex, cannot look for the handle before its entry exists.
  // The entry is made before the request is sent, so that a request once sent always has one: what
  // could fail for want of memory fails before anything is sent.
  std::map<RequestHandle, CallbackEntry> made;
  typename decltype(made)::node_type node;
  try {
    auto block = std::make_shared<ConnectionBlock>(true);
    node = made.extract(made.try_emplace(nullptr, std::move(block), std::move(callback)).first);
    Stamp(command);
  } catch (const std::exception&) {
    if (node) callback = std::move(node.mapped().second);
    return {};
  }
  const RequestHandle handle = client_->SendCommand(std::move(command));
  if (!handle) {
    callback = std::move(node.mapped().second);
    return {};
  }
  Connection connection(node.mapped().first);
  node.key() = handle;
  callbacks_.insert(std::move(node));
  return connection;
}

template <class T>
std::future<T> OperationSignal<T>::CreateFuture(const std::string& url, const std::string& body,
                                                const AttachmentMap& attachments) {
  CommandParams command;
  command.url = url;
  command.body = body;
  command.attachments = attachments;
  return CreateFuture(std::move(command));
}

template <class T>
std::future<T> OperationSignal<T>::CreateFuture(CommandParams command) {
  // As for callbacks: the entry is made before the request is sent. The entry's map and node are
  // declared before the future, so that on any way out the future goes before its promise: a promise
  // dropped while its future waits stores a broken_promise, whose making allocates (inside a
  // destructor, where no memory means std::terminate).
  std::map<RequestHandle, std::promise<T>> made;
  typename decltype(made)::node_type node;
  std::promise<T> promise;
  std::future<T> future = promise.get_future();
  if (!client_) {
    promise.set_value(ErrorResponse(kSendFailedMessage));
    return future;
  }
  std::lock_guard<lockscope::Mutex> lock(*client_->GetMutex());
  try {
    node = made.extract(made.try_emplace(nullptr, std::move(promise)).first);
    Stamp(command);
  } catch (const std::exception& e) {
    // No memory for the entry: the reason follows, as it does when SendCommand has none for the request.
    std::array<char, 256> text{};
    std::snprintf(text.data(), text.size(), "%s: %s", kSendFailedMessage, e.what());
    (node ? node.mapped() : promise).set_value(ErrorResponse(text.data()));
    return future;
  }
  const RequestHandle handle = client_->SendCommand(std::move(command));
  if (!handle) {
    node.mapped().set_value(ErrorResponse(client_->SendFailure()));
    return future;
  }
  // A handle value is unique among pending requests (the core completes a request before its handle
  // can be reused); should it not be, the earlier entry stays and this future reports a broken
  // promise rather than steal the other request's outcome. It is set here, not left to the promise's
  // destruction; without memory for the exception the future gets "Out of memory".
  node.key() = handle;
  auto placed = promises_.insert(std::move(node));
  if (!placed.inserted) {
    try {
      placed.node.mapped().set_exception(std::make_exception_ptr(std::future_error(std::future_errc::broken_promise)));
    } catch (...) {
      placed.node.mapped().set_value(ErrorResponse(kOutOfMemoryMessage));
    }
  }
  return future;
}

template <class T>
void OperationSignal<T>::Signal(RequestHandle handle, const boost::asio::ip::address& localEndpoint,
                                std::int64_t latencyMs, const std::string& message) noexcept {
  try {
    Complete(handle, T(client_, localEndpoint, latencyMs, message));
  } catch (...) {
    // No memory for the outcome or for posting it: the entry is still there.
    CompleteWithoutMemory(handle);
  }
}

template <class T>
void OperationSignal<T>::Complete(RequestHandle handle, T response) {
  // Moving the outcome into the future's state, which the promise allocated when the request was
  // made, allocates nothing and so cannot fail.
  static_assert(std::is_nothrow_move_constructible_v<T>, "an outcome is moved, and moving must not throw");
  if (!client_) return;
  std::lock_guard<lockscope::Mutex> lock(*client_->GetMutex());
  if (const auto it = promises_.find(handle); it != promises_.end()) {
    it->second.set_value(std::move(response));
    promises_.erase(it);
    return;
  }
  if (const auto it = callbacks_.find(handle); it != callbacks_.end()) {
    // The entry leaves the map before the callback runs: a callback that issues a new request may
    // get the same handle value back. Only posting can fail, before any callback ran; the entry then
    // goes back (a node is re-linked, nothing allocated) for the error completion that follows.
    auto node = callbacks_.extract(it);
    try {
      Deliver(node.mapped().first, node.mapped().second, std::move(response));
    } catch (...) {
      callbacks_.insert(std::move(node));
      throw;
    }
  }
}

template <class T>
void OperationSignal<T>::CompleteWithoutMemory(RequestHandle handle) noexcept {
  if (!client_) return;
  std::lock_guard<lockscope::Mutex> lock(*client_->GetMutex());
  if (const auto it = promises_.find(handle); it != promises_.end()) {
    it->second.set_value(ErrorResponse(kOutOfMemoryMessage));
    promises_.erase(it);
    return;
  }
  if (const auto it = callbacks_.find(handle); it != callbacks_.end()) {
    const CallbackEntry entry = std::move(it->second);
    callbacks_.erase(it);
    // Even with an executor: a callback that runs on the wrong thread beats a caller that waits for
    // ever.
    DeliverHere(*entry.first, entry.second, ErrorResponse(kOutOfMemoryMessage));
  }
}

template <class T>
void OperationSignal<T>::Deliver(const std::shared_ptr<ConnectionBlock>& connection, const Callback& callback,
                                 T response) {
  if (!client_ || !client_->GetExecutor()) {
    DeliverHere(*connection, callback, response);
    return;
  }
  // Posted: the handler refers to the client weakly and not to the signal, so it stays valid when
  // either goes away before it runs.
  PostToExecutor(client_->GetExecutor(),
                 [client = std::weak_ptr<Client>(client_), connection, callback, response = std::move(response)]() {
                   DeliverPosted(client, connection, callback, response);
                 });
}

template <class T>
void OperationSignal<T>::DeliverHere(ConnectionBlock& connection, const Callback& callback,
                                     const T& response) noexcept {
  std::lock_guard<std::recursive_mutex> lock(connection.mutex_);
  if (!connection.connected_) return;
  // The flag is cleared even when the callback throws, so it never runs twice.
  struct Clear {
    ConnectionBlock& block;
    ~Clear() { block.connected_ = false; }
  } clear{connection};
  // The callback is no part of the reply being decoded on this thread.
  const ReplyDecoding::Paused paused;
  RunUserCallback([&] { callback(response); });
}

template <class T>
void OperationSignal<T>::DeliverPosted(const std::weak_ptr<Client>& client,
                                       const std::shared_ptr<ConnectionBlock>& connection, const Callback& callback,
                                       const T& response) {
  const std::shared_ptr<Client> strong = client.lock();
  if (!strong) return;
  std::lock_guard<lockscope::Mutex> client_lock(*strong->GetMutex());
  DeliverHere(*connection, callback, response);
}

template <class T>
void OperationSignal<T>::Destroy() {
  // Futures first, then callbacks; std::map walks both in ascending handle order.
  std::map<RequestHandle, std::promise<T>> promises = std::move(promises_);
  promises_.clear();
  for (auto& [handle, promise] : promises) promise.set_value(ErrorResponse(kCancelledMessage));
  std::map<RequestHandle, CallbackEntry> callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& [handle, entry] : callbacks) {
    try {
      Deliver(entry.first, entry.second, ErrorResponse(kCancelledMessage));
    } catch (...) {
      // Not posted for want of memory: every pending request still gets its "Cancelled".
      DeliverHere(*entry.first, entry.second, ErrorResponse(kCancelledMessage));
    }
  }
  client_.reset();
}

template <class T>
std::size_t OperationSignal<T>::PendingFutures() const {
  if (!client_) return promises_.size();
  std::lock_guard<lockscope::Mutex> lock(*client_->GetMutex());
  return promises_.size();
}

template <class T>
std::size_t OperationSignal<T>::PendingCallbacks() const {
  if (!client_) return callbacks_.size();
  std::lock_guard<lockscope::Mutex> lock(*client_->GetMutex());
  return callbacks_.size();
}

}  // namespace onvif
