#pragma once
// OperationSignal<T>: the requests in flight of one operation of an ONVIF service client (device,
// event, media), and the delivery of their outcome, exactly once, to a future or a callback.
// Threads: request calls from any thread; Signal on the thread that runs the client's Update (client
// mutex held); Destroy only after the client core's Destroy, never concurrently with the others.
//
// T is the operation's response class. It needs an error constructor
// T(std::shared_ptr<Client>, const boost::asio::ip::address&, std::int64_t latencyMs, const std::string& message),
// for the data form of Signal a data constructor taking the same four values and then the parsed
// values, and a move constructor that does not throw: an outcome is moved, never copied, into the
// future or the posted completion.
//
// Exactly once, also when memory runs out: an outcome that cannot be posted to the executor leaves
// its entry in place, so that the error completion that follows finds it; when not even that can be
// posted, or its text not be made, the callback gets "Out of memory" on the completing thread.
// A request that cannot be made for want of memory is not sent and ends at once like one that could
// not be sent; only the short forms, which copy their arguments into a CommandParams first, and a
// future without memory for its state raise std::bad_alloc from the call (nothing is sent then).
//
// The member definitions live in operation_signal_impl.hpp; each service instantiates the template
// explicitly for its response classes in a few small .cpp files (see event/ and device/).
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/ip/address.hpp>

#include "lockscope/lockscope.hpp"

#include "onvif/client.hpp"

namespace onvif {

// boost::asio::post of a type-erased handler: new work on the executor, never run inside the call.
// Kept out of the template so that the asio machinery is instantiated once, not per operation.
void PostToExecutor(const boost::asio::any_io_executor& executor, std::function<void()> handler);

// The fixed texts of the outcomes a signal makes itself (latency 0, local address 0.0.0.0), besides
// kSendFailedMessage and kOutOfMemoryMessage (client.hpp).
inline constexpr const char* kCancelledMessage = "Cancelled";

// T's error form with `message` (latency 0, local address 0.0.0.0), or with kOutOfMemoryMessage when
// there is no memory for the text.
template <class T>
T FailedResponse(const std::shared_ptr<Client>& client, const char* message) noexcept {
  try {
    return T(client, boost::asio::ip::address(), 0, message);
  } catch (...) {
    return T(client, boost::asio::ip::address(), 0, kOutOfMemoryMessage);
  }
}

// Runs a user callback; what it throws is reported on standard error and goes no further, so that
// the thread that delivers (an executor's or the client's) carries on.
void RunUserCallback(const std::function<void()>& call);

template <class T>
class OperationSignal {
 public:
  using Response = T;
  using Callback = std::function<void(const T&)>;

  OperationSignal(const std::shared_ptr<Client>& client, std::int32_t operation, bool authenticate, std::string action,
                  bool addressing);
  OperationSignal(const OperationSignal&) = delete;
  OperationSignal& operator=(const OperationSignal&) = delete;
  // Runs Destroy: whatever is still pending ends with "Cancelled".
  ~OperationSignal();

  // Fire and forget: the outcome finds no entry and is dropped.
  void Create(const std::string& url, const std::string& body, const AttachmentMap& attachments = {});
  void Create(CommandParams command);

  // Callback style. An empty callback sends nothing and returns an empty handle. When the request
  // cannot be sent the callback runs at once, on this thread and without a lock of the signal, with
  // "Client::SendCommand() failed", and the handle is empty. `command` is the full form: its
  // operation fields are replaced by the signal's own.
  Connection CreateCallback(const std::string& url, const std::string& body, Callback callback);
  Connection CreateCallback(const std::string& url, const std::string& body, const AttachmentMap& attachments,
                            Callback callback);
  Connection CreateCallback(CommandParams command, Callback callback);
  // CreateCallback for a caller that holds the client mutex: when the request cannot be sent the
  // handle is empty and `callback` is left with the caller, to be run once the mutex is released.
  Connection Register(CommandParams command, Callback& callback);

  // Future style: ready at once with "Client::SendCommand() failed" when the request cannot be sent.
  // Only a future that cannot be made at all (no memory for its state) raises std::bad_alloc.
  std::future<T> CreateFuture(const std::string& url, const std::string& body, const AttachmentMap& attachments = {});
  std::future<T> CreateFuture(CommandParams command);

  // Completion of the request `handle`: a failure (non-empty message) or a reply without values.
  // Throws nothing.
  void Signal(RequestHandle handle, const boost::asio::ip::address& localEndpoint, std::int64_t latencyMs,
              const std::string& message) noexcept;
  // Completion with the parsed values, in the order of T's data constructor. T is built before any
  // lock is taken. When the outcome cannot be handed over (std::bad_alloc) the request stays
  // pending and the exception propagates, for the error completion that the client core then makes.
  template <class... Values>
  void Signal(RequestHandle handle, const boost::asio::ip::address& localEndpoint, std::int64_t latencyMs,
              const std::string& message, Values&&... values) {
    Complete(handle, T(client_, localEndpoint, latencyMs, message, std::forward<Values>(values)...));
  }

  // Every pending future, then every pending callback (each in ascending handle order), gets
  // "Cancelled"; then the client reference is dropped. A second call finds nothing.
  void Destroy();

  // The settings a service client reads for its own untracked requests.
  const std::shared_ptr<Client>& client() const { return client_; }
  std::int32_t operation() const { return operation_; }
  bool authenticate() const { return authenticate_; }
  const std::string& action() const { return action_; }
  bool addressing() const { return addressing_; }
  // Stamps the signal's operation fields on a request.
  CommandParams& Stamp(CommandParams& command) const;

  // Pending entries (for tests and diagnostics; takes the client mutex).
  std::size_t PendingFutures() const;
  std::size_t PendingCallbacks() const;

 private:
  using CallbackEntry = std::pair<std::shared_ptr<ConnectionBlock>, Callback>;

  void Complete(RequestHandle handle, T response);
  // The last resort of a completion that failed for want of memory: "Out of memory", made and
  // delivered without allocating.
  void CompleteWithoutMemory(RequestHandle handle) noexcept;
  // Posts the outcome to the executor when there is one (may throw std::bad_alloc), else runs the
  // callback here.
  void Deliver(const std::shared_ptr<ConnectionBlock>& connection, const Callback& callback, T response);
  // Runs the callback here unless it was disconnected; it runs at most once.
  static void DeliverHere(ConnectionBlock& connection, const Callback& callback, const T& response) noexcept;
  static void DeliverPosted(const std::weak_ptr<Client>& client, const std::shared_ptr<ConnectionBlock>& connection,
                            const Callback& callback, const T& response);
  T ErrorResponse(const char* message) const;

  std::shared_ptr<Client> client_;
  std::int32_t operation_;
  bool authenticate_;
  std::string action_;
  bool addressing_;
  std::map<RequestHandle, std::promise<T>> promises_;
  std::map<RequestHandle, CallbackEntry> callbacks_;
};

template <class T, class Holder>
void Client::Dispatch(const std::unique_ptr<Holder>& holder, std::unique_ptr<OperationSignal<T>> Holder::*signal,
                      CommandParams command) {
  std::lock_guard<lockscope::Mutex> lock(*mutex_);
  if (!holder) return;
  ((*holder).*signal)->Create(std::move(command));
}

template <class T, class Holder>
Connection Client::DispatchCallback(const std::unique_ptr<Holder>& holder,
                                    std::unique_ptr<OperationSignal<T>> Holder::*signal, CommandParams command,
                                    std::function<void(const T&)> callback) {
  if (!callback) return {};
  std::unique_lock<lockscope::Mutex> lock(*mutex_);
  std::shared_ptr<Client> client;
  if (holder) {
    OperationSignal<T>& target = *((*holder).*signal);
    Connection connection = target.Register(std::move(command), callback);
    if (!connection.Expired()) return connection;
    client = target.client();
  }
  // Not sent: the callback runs here, without the client mutex.
  lock.unlock();
  callback(FailedResponse<T>(client, kSendFailedMessage));
  return {};
}

template <class T, class Holder>
std::future<T> Client::DispatchFuture(const std::unique_ptr<Holder>& holder,
                                      std::unique_ptr<OperationSignal<T>> Holder::*signal, CommandParams command) {
  {
    std::lock_guard<lockscope::Mutex> lock(*mutex_);
    if (holder) {
      return ((*holder).*signal)->CreateFuture(std::move(command));
    }
  }
  std::promise<T> promise;
  promise.set_value(FailedResponse<T>(nullptr, kSendFailedMessage));
  return promise.get_future();
}

}  // namespace onvif
