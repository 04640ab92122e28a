#pragma once
// The member definitions of OperationSignal<T>. Include only from the .cpp files that instantiate
// the template explicitly (threading rules: see operation_signal.hpp).
#include <iostream>
#include <mutex>

#include "onvif/operation_signal.hpp"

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
  return T(client_, boost::asio::ip::address(), 0, message);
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
  const RequestHandle handle = client_->SendCommand(std::move(Stamp(command)));
  if (!handle) return {};
  auto block = std::make_shared<ConnectionBlock>(true);
  Connection connection(block);
  callbacks_[handle] = CallbackEntry(std::move(block), std::move(callback));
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
  std::promise<T> promise;
  std::future<T> future = promise.get_future();
  if (!client_) {
    promise.set_value(ErrorResponse(kSendFailedMessage));
    return future;
  }
  std::lock_guard<lockscope::Mutex> lock(*client_->GetMutex());
  const RequestHandle handle = client_->SendCommand(std::move(Stamp(command)));
  if (!handle) {
    promise.set_value(ErrorResponse(kSendFailedMessage));
  } else {
    // A handle value is unique among pending requests (the core completes a request before its
    // handle can be reused); should it not be, the earlier entry stays and this future reports a
    // broken promise rather than steal the other request's outcome.
    promises_.emplace(handle, std::move(promise));
  }
  return future;
}

template <class T>
void OperationSignal<T>::Signal(RequestHandle handle, const boost::asio::ip::address& localEndpoint,
                                std::int64_t latencyMs, const std::string& message) {
  Complete(handle, T(client_, localEndpoint, latencyMs, message));
}

template <class T>
void OperationSignal<T>::Complete(RequestHandle handle, T response) {
  if (!client_) return;
  std::lock_guard<lockscope::Mutex> lock(*client_->GetMutex());
  if (const auto it = promises_.find(handle); it != promises_.end()) {
    it->second.set_value(response);
    promises_.erase(it);
  }
  if (const auto it = callbacks_.find(handle); it != callbacks_.end()) {
    // The entry leaves the map before the callback runs: a callback that issues a new request may
    // get the same handle value back.
    CallbackEntry entry = std::move(it->second);
    callbacks_.erase(it);
    Deliver(entry.first, entry.second, response);
  }
}

template <class T>
void OperationSignal<T>::Deliver(const std::shared_ptr<ConnectionBlock>& connection, const Callback& callback,
                                 const T& response) {
  if (!client_ || !client_->GetExecutor()) {
    std::lock_guard<std::recursive_mutex> lock(connection->mutex_);
    if (!connection->connected_) return;
    // The flag is cleared even when the callback throws, so it never runs twice.
    struct Clear {
      ConnectionBlock& block;
      ~Clear() { block.connected_ = false; }
    } clear{*connection};
    callback(response);
    return;
  }
  // Posted: the handler refers to the client weakly and not to the signal, so it stays valid when
  // either goes away before it runs.
  PostToExecutor(client_->GetExecutor(), [client = std::weak_ptr<Client>(client_), connection, callback, response]() {
    DeliverPosted(client, connection, callback, response);
  });
}

template <class T>
void OperationSignal<T>::DeliverPosted(const std::weak_ptr<Client>& client,
                                       const std::shared_ptr<ConnectionBlock>& connection, const Callback& callback,
                                       const T& response) {
  const std::shared_ptr<Client> strong = client.lock();
  if (!strong) return;
  std::lock_guard<lockscope::Mutex> clientLock(*strong->GetMutex());
  std::lock_guard<std::recursive_mutex> blockLock(connection->mutex_);
  if (!connection->connected_) return;
  struct Clear {
    ConnectionBlock& block;
    ~Clear() { block.connected_ = false; }
  } clear{*connection};
  try {
    callback(response);
  } catch (const std::exception& e) {
    // An executor thread must survive a throwing callback.
    std::cerr << "onvif::OperationSignal: callback threw: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "onvif::OperationSignal: callback threw" << std::endl;
  }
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
    } catch (const std::exception& e) {
      // Teardown goes on: every other pending request still gets its "Cancelled".
      std::cerr << "onvif::OperationSignal: callback threw: " << e.what() << std::endl;
    } catch (...) {
      std::cerr << "onvif::OperationSignal: callback threw" << std::endl;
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
