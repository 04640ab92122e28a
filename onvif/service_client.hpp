#pragma once
// ServiceClient<Signals>: the life of a service client's operation signals (device, event, media),
// written once. Init creates the holder of the signals, Destroy cancels what they still hold.
// Threads: Init and Destroy on the owner's thread while no Update runs; the holder is swapped under
// the client mutex, so an operation issued meanwhile on another thread (or by a "Cancelled" callback)
// sees either a whole holder or none and then fails at once.
//
// `Signals` holds one std::unique_ptr<OperationSignal<...>> per operation and provides
//   explicit Signals(const std::shared_ptr<Client>& client);  // creates every signal for `client`
//   void Destroy();                                           // OperationSignal::Destroy, in table order
// The members are defined in service_client_impl.hpp and instantiated explicitly, once per service,
// in the client's own unit, where `Signals` is complete.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "onvif/client.hpp"

namespace onvif {

template <class Signals>
class ServiceClient : public Client {
 public:
  explicit ServiceClient(std::shared_ptr<lockscope::Mutex> mutex);
  // Callbacks are posted to `executor`, and the client polls its transfers on it.
  ServiceClient(const boost::asio::any_io_executor& executor, std::shared_ptr<lockscope::Mutex> mutex);
  ~ServiceClient() override;

  // Creates the signals (the client and its signals keep each other alive until Destroy), then runs
  // the core's Init and returns its result; the signals stay whatever it returns. On a client that
  // was initialised and not destroyed, Destroy runs first: the earlier transfers go with the earlier
  // multi handle, none of the earlier requests is sent any more, and every one still waiting ends with
  // "Cancelled". Throws std::bad_weak_ptr, before anything changes, unless a shared_ptr owns the client.
  int Init(std::optional<std::int64_t> timeOffset, const sock::ProxyParams& proxyParams, const std::string& address,
           const std::string& userName, const std::string& password, std::int32_t maxConcurrent, bool noWsSecurity,
           bool connectionClose) override;
  // The core's Destroy (no transfer is left and no reply reaches the parser), then every pending
  // future and callback ends with "Cancelled" (operation by operation, in table order, futures
  // first) and the signals go. On a client that holds no signals only the core's Destroy runs.
  void Destroy() override;

  // The signal holder: null before Init and after Destroy (for tests and diagnostics). Read under
  // the client mutex, so any thread may ask while another runs Init or Destroy; the holder it
  // returns lives only until the next Init or Destroy, so only the owner's thread may use it.
  const Signals* signals() const;

 protected:
  std::unique_ptr<Signals> signals_;
};

// The reply side that each service client defines in its own units: the reply parser and the error
// switch of its operation table, on the thread that runs Update with the client mutex held.
#define ONVIF_SERVICE_CLIENT_HANDLERS()                                                                             \
  void HandleResponse(std::int32_t operation, RequestHandle handle, const boost::asio::ip::address& localAddress,   \
                      std::int64_t latencyMs, const pugi::xml_document& document, const AttachmentMap& attachments) \
      override;                                                                                                     \
  void HandleError(std::int32_t operation, RequestHandle handle, const boost::asio::ip::address& localAddress,      \
                   std::int64_t latencyMs, const std::string& message) override;

}  // namespace onvif
