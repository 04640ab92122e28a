#pragma once
// The ONVIF device management client: the 80 operations of the device service, each with a body
// builder and three call styles (fire and forget, callback, future), all generated from
// device/operations.def.
// Threads: operations from any thread between Init and Destroy. Replies are parsed on the thread
// that runs Update; callbacks run there too, or are posted to the executor given at construction.
// Init and Destroy run while no Update runs.
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "onvif/client.hpp"
#include "onvif/device/device_values.hpp"
#include "onvif/operation_table.hpp"
#include "onvif/service_client.hpp"

namespace onvif::reply {
// Backup files with the bytes of the MTOM attachments their xop:Include names (device_client.cpp).
template <>
std::vector<BackupFile> ReadBACKUPS<BackupFile>(const Reply& reply, const char* name);
}  // namespace onvif::reply

namespace onvif::device {

// Base of the 80 responses: client, local address, latency and error text.
class DeviceResponse : public ServiceResponse {
 public:
  using ServiceResponse::ServiceResponse;
};

// The direct base of each response class; three responses add lookups over their data.
template <class R>
class DeviceResponseBase : public DeviceResponse {
 public:
  using DeviceResponse::DeviceResponse;
};

class GetScopesResponse;
class GetNetworkInterfacesResponse;
class GetServicesResponse;

template <>
class DeviceResponseBase<GetScopesResponse> : public DeviceResponse {
 public:
  using DeviceResponse::DeviceResponse;
  // The names carried by the ONVIF name scopes ("onvif://www.onvif.org/name/" + percent-escaped
  // name), decoded and joined by single blanks in scope order.
  std::string GetName() const;
};

template <>
class DeviceResponseBase<GetNetworkInterfacesResponse> : public DeviceResponse {
 public:
  using DeviceResponse::DeviceResponse;
  // The first interface whose token equals `token` (case-sensitive).
  std::optional<NetworkInterface> GetNetworkInterface(const std::string& token) const;
};

template <>
class DeviceResponseBase<GetServicesResponse> : public DeviceResponse {
 public:
  using DeviceResponse::DeviceResponse;
  // The first service whose XAddr ends with `suffix`.
  std::optional<Service> GetService(const std::string& suffix) const;
};

#define ONVIF_DEVICE_OPERATION(Name, Authenticate, Element, Reported, Shape, Params, Args, Fields) \
  ONVIF_RESPONSE_CLASS(Name##Response, DeviceResponseBase<Name##Response>, Fields)
#include "onvif/device/operations.def"

// The operation numbers: the rows of the table, in order.
enum class DeviceOperation : std::int32_t {
#define ONVIF_DEVICE_OPERATION(Name, ...) Name,
#include "onvif/device/operations.def"
  kCount
};
static_assert(static_cast<int>(DeviceOperation::kCount) == 80, "the device service has 80 operations");

// A body with the MTOM parts it refers to (RestoreSystem).
using MtomBody = std::pair<std::string, AttachmentMap>;

// One signal per operation, in table order; defined in device_signals.hpp, which only the client's
// own units and the tests that look at the signals include.
struct DeviceSignals;

// Init and Destroy: ServiceClient (service_client.hpp).
class DeviceClient : public ServiceClient<DeviceSignals> {
 public:
  using Signals = DeviceSignals;

  using ServiceClient::ServiceClient;
  ~DeviceClient() override;

  // Numbers outside 0 to 79 are ignored.
  ONVIF_SERVICE_CLIENT_HANDLERS()

  // Request bodies. They read no client state; an enumeration without a schema text throws
  // std::runtime_error("Invalid NAME") before anything is sent.
#define ONVIF_DEVICE_BODY_FIXED(Name, Params) \
  static std::string Name##Body() { return "<s:Body><tds:" #Name "/></s:Body>"; }
#define ONVIF_DEVICE_BODY_TEXT(Name, Params) static std::string Name##Body Params;
#define ONVIF_DEVICE_BODY_MTOM(Name, Params) static MtomBody Name##Body Params;
#define ONVIF_DEVICE_OPERATION(Name, Authenticate, Element, Reported, Shape, Params, Args, Fields) \
  ONVIF_DEVICE_BODY_##Shape(Name, Params)
#include "onvif/device/operations.def"
#undef ONVIF_DEVICE_BODY_FIXED
#undef ONVIF_DEVICE_BODY_TEXT
#undef ONVIF_DEVICE_BODY_MTOM

  // The three call styles, all to the device service address with 8000 ms. Operations called
  // before Init or after Destroy send nothing and complete at once with
  // "Client::SendCommand() failed".
  // Defined beside the signals' instantiations (device_signals_*.cpp), so that a unit including this
  // header does not compile 240 entry points.
#define ONVIF_DEVICE_OPERATION(Name, Authenticate, Element, Reported, Shape, Params, Args, Fields) \
  void Name Params;                                                                                \
  Connection Name##Callback ONVIF_CALLBACK_PARAMS(Name##Response, Params);                         \
  std::future<Name##Response> Name##Future Params;
#include "onvif/device/operations.def"

 private:
  CommandParams ToService(std::string body) const;
  CommandParams ToService(MtomBody body) const;
};

}  // namespace onvif::device
