#pragma once
// onvif::media::MediaClient: the client of a camera's ONVIF media service. Its 68 operations come
// from operations.def, each as four members: Op (fire and forget), OpBody (the SOAP body),
// OpCallback (callback last, returns a Connection) and OpFuture. Replies are read in HandleResponse
// and completed through the operation's OperationSignal.
// Threads: the request members from any thread between Init and Destroy (they take the client's
// mutex only inside the signal); HandleResponse/HandleError on the thread that runs Update, with the
// mutex held; Init and Destroy on the owner's thread while nothing else uses the client.
//
// Here the response classes and the parameter types are only declared, for the client's own units,
// each of which defines the responses of its own rows; callers include media_client.hpp.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "onvif/client.hpp"
#include "onvif/service_client.hpp"

namespace onvif {

// The schema values that the entry points take (operations.def's SETTER and STREAM columns).
struct StreamSetup;
#define ONVIF_MEDIA_DECLARE_NOARGS()
#define ONVIF_MEDIA_DECLARE_TOKEN(Name)
#define ONVIF_MEDIA_DECLARE_OPTIONS()
#define ONVIF_MEDIA_DECLARE_BINDING()
#define ONVIF_MEDIA_DECLARE_CREATE()
#define ONVIF_MEDIA_DECLARE_SETTER(Type) struct Type;
#define ONVIF_MEDIA_DECLARE_STREAM()
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) ONVIF_MEDIA_DECLARE_##Request
#include "onvif/media/operations.def"

namespace media {

// The response classes (media_responses.hpp).
class MediaResponse;
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) class Operation##Response;
#include "onvif/media/operations.def"

// The operation numbers: the rows of operations.def, 0 first. The number travels with each request
// and selects the signal, the reply element and the response class.
enum class MediaOperation : std::int32_t {
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) Operation,
#include "onvif/media/operations.def"
};
inline constexpr std::int32_t kMediaOperationCount =
    static_cast<std::int32_t>(MediaOperation::StopMulticastStreaming) + 1;

// The SOAP action of every media operation is this namespace, "/" and the operation name.
inline constexpr const char* kMediaNamespace = "http://www.onvif.org/ver10/media/wsdl";

// The parameters of the entry points, by the Request column of operations.def (ONVIF_MEDIA_PARAMS_*),
// and the same followed by a comma, for the callback forms (ONVIF_MEDIA_PARAMS_C_*).
#define ONVIF_MEDIA_PARAMS_NOARGS()
#define ONVIF_MEDIA_PARAMS_TOKEN(Name) const std::string& token
#define ONVIF_MEDIA_PARAMS_OPTIONS() \
  const std::optional<std::string>&configuration_token, const std::optional<std::string>&profile_token
#define ONVIF_MEDIA_PARAMS_BINDING() const std::string &profile_token, const std::string &configuration_token
#define ONVIF_MEDIA_PARAMS_CREATE() const std::string &name, const std::optional<std::string>&token
#define ONVIF_MEDIA_PARAMS_SETTER(Type) const ::onvif::Type& configuration
#define ONVIF_MEDIA_PARAMS_STREAM() const ::onvif::StreamSetup &stream_setup, const std::string &profile_token
#define ONVIF_MEDIA_PARAMS_C_NOARGS()
#define ONVIF_MEDIA_PARAMS_C_TOKEN(Name) ONVIF_MEDIA_PARAMS_TOKEN(Name),
#define ONVIF_MEDIA_PARAMS_C_OPTIONS() ONVIF_MEDIA_PARAMS_OPTIONS(),
#define ONVIF_MEDIA_PARAMS_C_BINDING() ONVIF_MEDIA_PARAMS_BINDING(),
#define ONVIF_MEDIA_PARAMS_C_CREATE() ONVIF_MEDIA_PARAMS_CREATE(),
#define ONVIF_MEDIA_PARAMS_C_SETTER(Type) ONVIF_MEDIA_PARAMS_SETTER(Type),
#define ONVIF_MEDIA_PARAMS_C_STREAM() ONVIF_MEDIA_PARAMS_STREAM(),

// The 68 signals, member k for operation k (media_signals.hpp).
struct MediaSignals;

// Init and Destroy: ServiceClient (service_client.hpp); Init's result is the core's: 0 success, 1
// empty address, 2 no libcurl multi handle.
class MediaClient : public ServiceClient<MediaSignals> {
 public:
  using Signals = MediaSignals;

  using ServiceClient::ServiceClient;
  ~MediaClient() override;

  ONVIF_SERVICE_CLIENT_HANDLERS()

  // Before Init and after Destroy the entry points send nothing: a callback or future gets
  // "Client::SendCommand() failed" at once. A body writer's exception (an enumeration value without
  // a schema text) leaves the entry point before anything is sent.
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)                                 \
  void Operation(ONVIF_MEDIA_PARAMS_##Request);                                                 \
  static std::string Operation##Body(ONVIF_MEDIA_PARAMS_##Request);                             \
  Connection Operation##Callback(                                                               \
      ONVIF_MEDIA_PARAMS_C_##Request std::function<void(const Operation##Response&)> callback); \
  std::future<Operation##Response> Operation##Future(ONVIF_MEDIA_PARAMS_##Request);
#include "onvif/media/operations.def"
};

}  // namespace media
}  // namespace onvif
