#pragma once
// The ONVIF event service client: pull-point subscriptions (create, pull, renew, unsubscribe) and
// the service's properties and capabilities, each in three call styles (fire and forget, callback,
// future), all generated from event/operations.def.
// Threads: operations from any thread between Init and Destroy; replies are parsed and callbacks
// run on the thread that runs Update (the event client has no executor); Init and Destroy run while
// no Update runs.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "onvif/client.hpp"
#include "onvif/operation_signal.hpp"
#include "onvif/operation_table.hpp"
#include "onvif/schema/date_time.hpp"
#include "onvif/schema/event_values.hpp"
#include "onvif/service_client.hpp"

namespace onvif::event {

// Base of the six responses: client, local address, latency and error text.
class EventResponse : public ServiceResponse {
 public:
  using ServiceResponse::ServiceResponse;
};

#define ONVIF_EVENT_OPERATION(Name, Action, Element, Params, Args, Fields) \
  ONVIF_RESPONSE_CLASS(Name##Response, EventResponse, Fields)
#include "onvif/event/operations.def"

// The operation numbers: the rows of the table, in order.
enum class EventOperation : std::int32_t {
#define ONVIF_EVENT_OPERATION(Name, ...) Name,
#include "onvif/event/operations.def"
  kCount
};

// One signal per operation, in table order.
struct EventSignals {
  // Creates every signal for `client` (event_client.cpp).
  explicit EventSignals(const std::shared_ptr<Client>& client);
  // Cancels what each signal still holds, in table order.
  void Destroy();

#define ONVIF_EVENT_OPERATION(Name, ...) std::unique_ptr<OperationSignal<Name##Response>> Name;
#include "onvif/event/operations.def"
};

// Init and Destroy: ServiceClient (service_client.hpp).
class EventClient : public ServiceClient<EventSignals> {
 public:
  using Signals = EventSignals;

  // No executor: callbacks run on the thread that runs Update.
  explicit EventClient(std::shared_ptr<lockscope::Mutex> mutex) : ServiceClient(std::move(mutex)) {}
  ~EventClient() override;

  ONVIF_SERVICE_CLIENT_HANDLERS()

  // Request bodies. Filter and SubscriptionPolicy are XML fragments inserted unchanged; every other
  // text is escaped.
  static std::string CreatePullPointSubscriptionBody(const std::optional<std::string>& Filter,
                                                     const std::optional<std::string>& InitialTerminationTime,
                                                     const std::optional<std::string>& SubscriptionPolicy);
  static std::string GetEventPropertiesBody();
  static std::string GetServiceCapabilitiesBody();
  static std::string PullMessagesBody(const Duration& Timeout, int MessageLimit);
  static std::string RenewBody(const Duration& TerminationTime);
  static std::string UnsubscribeBody();

  // The three call styles of every operation. Operations called before Init or after Destroy send
  // nothing and complete at once with "Client::SendCommand() failed".
#define ONVIF_EVENT_OPERATION(Name, Action, Element, Params, Args, Fields)                      \
  void Name Params { Dispatch(signals_, &Signals::Name, Name##Command Args); }                  \
  Connection Name##Callback ONVIF_CALLBACK_PARAMS(Name##Response, Params) {                     \
    return DispatchCallback(signals_, &Signals::Name, Name##Command Args, std::move(callback)); \
  }                                                                                             \
  std::future<Name##Response> Name##Future Params {                                             \
    return DispatchFuture(signals_, &Signals::Name, Name##Command Args);                        \
  }
#include "onvif/event/operations.def"

  // The request of each operation: the event service address for the first three; the
  // subscription's address (also as To) with its reference parameters for the others, PullMessages
  // with a transfer time limit of its Timeout plus 8 s.
#define ONVIF_EVENT_OPERATION(Name, Action, Element, Params, Args, Fields) CommandParams Name##Command Params const;
#include "onvif/event/operations.def"

 private:
  // The echo of the reference parameters last given, made again only when others are given: a
  // subscription is pulled and renewed with the same ones for as long as it is followed. Null when
  // there is no memory for it; the request then makes its own.
  std::shared_ptr<const ReferenceEcho> EchoOf(const std::vector<XmlElementValue>& parameters) const;

  mutable std::mutex echo_mutex_;  // guards echo_; held only to read or replace it
  mutable std::shared_ptr<const ReferenceEcho> echo_;
};

}  // namespace onvif::event

namespace onvif {
#define ONVIF_EVENT_OPERATION(Name, ...) extern template class OperationSignal<event::Name##Response>;
#include "onvif/event/operations.def"
}  // namespace onvif
