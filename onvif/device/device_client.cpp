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
#define ONVIF_DEVICE_OPERATION(Name, Authenticate, ...)                                            \
  signals->Name = std::make_unique<OperationSignal<Name##Response>>(                               \
      self, static_cast<std::int32_t>(DeviceOperation::Name), Authenticate, kActionPrefix + std::string(#Name), \
      false);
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

void DeviceClient::HandleError(std::int32_t operation, RequestHandle handle,
                               const boost::asio::ip::address& localAddress, std::int64_t latencyMs,
                               const std::string& message) {
  if (!signals_) return;
  switch (static_cast<DeviceOperation>(operation)) {
#define ONVIF_DEVICE_OPERATION(Name, ...)                              \
  case DeviceOperation::Name:                                          \
    signals_->Name->Signal(handle, localAddress, latencyMs, message);  \
    return;
#include "onvif/device/operations.def"
    case DeviceOperation::kCount:
      break;
  }
}

void DeviceClient::HandleResponse(std::int32_t operation, RequestHandle handle,
                                  const boost::asio::ip::address& localAddress, std::int64_t latencyMs,
                                  const pugi::xml_document& document, const AttachmentMap& attachments) {
  if (!signals_) return;
  try {
    switch (static_cast<DeviceOperation>(operation)) {
#define ONVIF_DEVICE_OPERATION(Name, Authenticate, Element, Reported, Shape, Params, Args, Fields)               \
  case DeviceOperation::Name: {                                                                                  \
    const pugi::xml_node element = reply::SelectResponse(document, #Element);                                    \
    if (!element) {                                                                                              \
      HandleError(operation, handle, localAddress, latencyMs, reply::MissingResponse(document, #Reported));        \
      return;                                                                                                    \
    }                                                                                                            \
    [[maybe_unused]] const reply::Reply reply{element, attachments};                                             \
    signals_->Name->Signal(handle, localAddress, latencyMs, std::string() ONVIF_RESPONSE_READS(Fields));         \
    return;                                                                                                      \
  }
#include "onvif/device/operations.def"
      case DeviceOperation::kCount:
        break;
    }
  } catch (const reply::Failure& failure) {
    HandleError(operation, handle, localAddress, latencyMs, failure.what());
  }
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
  for (const NetworkInterface& networkInterface : static_cast<const GetNetworkInterfacesResponse&>(*this).NetworkInterfaces) {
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

namespace onvif::reply {

// Each backup file refers to its bytes by the href of its xop:Include: the first attachment (in
// content-id order) whose id occurs in the href supplies them. A file without an href is left out;
// a file whose href names no attachment fails the whole reply.
template <>
std::vector<BackupFile> ReadBACKUPS<BackupFile>(const Reply& reply, const char* name) {
  std::vector<BackupFile> files;
  bool illegal = false;
  for (BackupFile& file : GetElements<BackupFile>(reply.element, name)) {
    if (!file.Data || !file.Data->Include || !file.Data->Include->href) continue;
    const std::string& href = *file.Data->Include->href;
    const auto match = std::find_if(reply.attachments.begin(), reply.attachments.end(),
                                    [&href](const auto& entry) { return href.find(entry.first) != std::string::npos; });
    if (match == reply.attachments.end()) {
      illegal = true;
      continue;
    }
    file.Data->Include->Content.assign(match->second.begin(), match->second.end());
    files.push_back(std::move(file));
  }
  if (illegal) throw Failure("Illegal MTOM data");
  return files;
}

}  // namespace onvif::reply
