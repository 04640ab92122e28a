#include "onvif/device/device_client.hpp"

#include <algorithm>
#include <utility>

#include <absl/strings/str_cat.h>
#include <absl/strings/str_join.h>

#include "onvif/device/device_signals.hpp"

namespace onvif::device {

namespace {

constexpr const char* kActionPrefix = "http://www.onvif.org/ver10/device/wsdl/";

// The prefix of the ONVIF name scope; what follows it is the percent-escaped device name.
constexpr std::string_view kNameScopePrefix = "onvif://www.onvif.org/name/";

// Percent-escapes decoded by libcurl ("%" and two hex digits; everything else, "+" included, stays);
// a decoded NUL stays in the text. Empty when libcurl gives no result.
std::string UrlUnescape(const std::string& text) {
  CURL* easy = curl_easy_init();
  if (!easy) return {};
  int length = 0;
  char* decoded = curl_easy_unescape(easy, text.data(), static_cast<int>(text.size()), &length);
  std::string result;
  if (decoded) result.assign(decoded, static_cast<std::size_t>(length));
  curl_free(decoded);
  curl_easy_cleanup(easy);
  return result;
}

}  // namespace

DeviceClient::DeviceClient(std::shared_ptr<lockscope::Mutex> mutex) : Client(std::move(mutex)) {}

DeviceClient::DeviceClient(const boost::asio::any_io_executor& executor, std::shared_ptr<lockscope::Mutex> mutex)
    : Client(std::move(mutex)) {
  executor_ = executor;
}

DeviceClient::~DeviceClient() { signals_.reset(); }

int DeviceClient::Init(std::optional<std::int64_t> timeOffset, const sock::ProxyParams& proxyParams,
                       const std::string& address, const std::string& userName, const std::string& password,
                       std::int32_t maxConcurrent, bool noWsSecurity, bool connectionClose) {
  const std::shared_ptr<Client> self = shared_from_this();
  auto signals = std::make_unique<Signals>();
#define ONVIF_DEVICE_OPERATION(Name, Authenticate, ...)                                                         \
  signals->Name =                                                                                               \
      std::make_unique<OperationSignal<Name##Response>>(self, static_cast<std::int32_t>(DeviceOperation::Name), \
                                                        Authenticate, kActionPrefix + std::string(#Name), false);
#include "onvif/device/operations.def"
  std::unique_ptr<Signals> previous;
  {
    std::lock_guard<lockscope::Mutex> lock(*mutex_);
    previous = std::exchange(signals_, std::move(signals));
  }
  // An Init without Destroy: what the old signals still hold ends with "Cancelled".
  previous.reset();
  return Client::Init(timeOffset, proxyParams, address, userName, password, maxConcurrent, noWsSecurity,
                      connectionClose);
}

void DeviceClient::Destroy() {
  // The holder leaves the client under its mutex before anything is cancelled: a "Cancelled"
  // callback (posted to the executor, so it may run at once on another thread) that issues a new
  // request finds no signals and fails at once instead of reaching a signal being torn down.
  std::unique_ptr<Signals> signals;
  {
    std::lock_guard<lockscope::Mutex> lock(*mutex_);
    Client::Destroy();
    signals = std::move(signals_);
  }
  if (!signals) return;
#define ONVIF_DEVICE_OPERATION(Name, ...) signals->Name->Destroy();
#include "onvif/device/operations.def"
}

CommandParams DeviceClient::ToService(std::string body) const {
  CommandParams command;
  command.url = GetAddress();
  command.body = std::move(body);
  return command;
}

CommandParams DeviceClient::ToService(MtomBody body) const {
  CommandParams command = ToService(std::move(body.first));
  command.attachments = std::move(body.second);
  return command;
}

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
  for (const NetworkInterface& networkInterface :
       static_cast<const GetNetworkInterfacesResponse&>(*this).NetworkInterfaces) {
    if (networkInterface.token && *networkInterface.token == token) return networkInterface;
  }
  return std::nullopt;
}

std::optional<Service> DeviceResponseBase<GetServicesResponse>::GetService(const std::string& suffix) const {
  for (const Service& service : static_cast<const GetServicesResponse&>(*this).Service) {
    if (service.XAddr && service.XAddr->ends_with(suffix)) return service;
  }
  return std::nullopt;
}

}  // namespace onvif::device
