/*
 * Builds the device client's runtime pieces from the operations table. There is one signal per
 * operation, each carrying its number, authentication flag and SOAP action. Commands are sent to
 * the client's address, and a multipart body's attachments ride along with the command. Three
 * lookups search parsed replies for scope names, an interface by token and a service by address
 * suffix. The ServiceClient template is instantiated once here for the device signals.
 */
#include "onvif/device/device_client.hpp"

#include <algorithm>
#include <utility>

#include <absl/strings/str_cat.h>
#include <absl/strings/str_join.h>

#include "onvif/device/device_signals.hpp"
#include "onvif/service_client_impl.hpp"

namespace onvif::device {

namespace {

// Each operation's name is appended to this prefix to form its SOAP action, for example the prefix
// followed by "GetScopes".
constexpr const char* kActionPrefix = "http://www.onvif.org/ver10/device/wsdl/";

// The prefix of the ONVIF name scope; what follows it is the percent-escaped device name.
constexpr std::string_view kNameScopePrefix = "onvif://www.onvif.org/name/";

// Percent-escapes decoded by libcurl ("%" and two hex digits; everything else, "+" included, stays);
// a decoded NUL stays in the text. Empty when libcurl gives no result.
std::string UrlUnescape(const std::string& text) {
  CURL* easy = curl_easy_init();
  if (!easy) return {};
  int length = 0;
  // The result is length-counted, so a NUL produced by decoding is kept inside the string.
  char* decoded = curl_easy_unescape(easy, text.data(), static_cast<int>(text.size()), &length);
  std::string result;
  if (decoded) result.assign(decoded, static_cast<std::size_t>(length));
  curl_free(decoded);
  curl_easy_cleanup(easy);
  return result;
}

}  // namespace

// Signals are created in table order, and the number each one gets is its DeviceOperation value.
DeviceSignals::DeviceSignals(const std::shared_ptr<Client>& client) {
#define ONVIF_DEVICE_OPERATION(Name, Authenticate, ...)                                                              \
  Name = std::make_unique<OperationSignal<Name##Response>>(client, static_cast<std::int32_t>(DeviceOperation::Name), \
                                                           Authenticate, kActionPrefix + std::string(#Name), false);
#include "onvif/device/operations.def"
}

void DeviceSignals::Destroy() {
#define ONVIF_DEVICE_OPERATION(Name, ...) Name->Destroy();
#include "onvif/device/operations.def"
}

DeviceClient::~DeviceClient() = default;

CommandParams DeviceClient::ToService(std::string body) const {
  CommandParams command;
  // Every operation goes to the one address the client was given at Init.
  command.url = GetAddress();
  command.body = std::move(body);
  return command;
}

CommandParams DeviceClient::ToService(MtomBody body) const {
  CommandParams command = ToService(std::move(body.first));
  command.attachments = std::move(body.second);
  return command;
}

// For example, a scope of the name prefix followed by "Front%20Door" gives "Front Door", and two
// name scopes give "A B". With no name scope the result is "".
std::string DeviceResponseBase<GetScopesResponse>::GetName() const {
  std::vector<std::string> names;
  for (const Scope& scope : static_cast<const GetScopesResponse&>(*this).Scopes) {
    if (!scope.ScopeItem || !scope.ScopeItem->starts_with(kNameScopePrefix)) continue;
    names.push_back(UrlUnescape(scope.ScopeItem->substr(kNameScopePrefix.size())));
  }
  return absl::StrJoin(names, " ");
}

std::optional<NetworkInterface> DeviceResponseBase<GetNetworkInterfacesResponse>::GetNetworkInterface(
    const std::string& token) const {
  for (const NetworkInterface& network_interface :
       static_cast<const GetNetworkInterfacesResponse&>(*this).NetworkInterfaces) {
    // An interface whose token is absent never matches.
    if (network_interface.token && *network_interface.token == token) return network_interface;
  }
  return std::nullopt;
}

std::optional<Service> DeviceResponseBase<GetServicesResponse>::GetService(const std::string& suffix) const {
  for (const Service& service : static_cast<const GetServicesResponse&>(*this).Service) {
    // An empty suffix matches the first service that has an XAddr.
    if (service.XAddr && service.XAddr->ends_with(suffix)) return service;
  }
  return std::nullopt;
}

}  // namespace onvif::device

// Explicit instantiation, so the template's members for the device signals are compiled once in
// this unit.
template class onvif::ServiceClient<onvif::device::DeviceSignals>;
