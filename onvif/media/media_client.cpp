#include "onvif/media/media_client.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include <absl/strings/str_cat.h>

#include "onvif/media/media_bodies.hpp"
#include "onvif/media/media_signals.hpp"
#include "onvif/operation_signal.hpp"

namespace onvif::media {
namespace {

constexpr std::array<std::string_view, kMediaOperationCount> kOperationNames{
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) #Operation,
#include "onvif/media/operations.def"
};

// The numbering relies on the table's byte-wise order: an operation comes before its Options and
// its plural.
static_assert(std::is_sorted(kOperationNames.begin(), kOperationNames.end()), "operations.def rows out of order");
static_assert(std::adjacent_find(kOperationNames.begin(), kOperationNames.end()) == kOperationNames.end(),
              "operations.def rows repeated");

// The reply readers match by local name only, so any prefix or namespace of the camera's reply is
// accepted while the names compare exactly.
bool HasLocalName(const pugi::xml_node& node, std::string_view local) {
  const std::string_view name(node.name());
  const std::size_t colon = name.find(':');
  return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == local;
}

pugi::xml_node FirstChild(const pugi::xml_node& parent, std::string_view local) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && HasLocalName(child, local)) return child;
  }
  return {};
}

// /Envelope/Body/<Op>Response: the first match in document order, over every Body child of the
// Envelope root.
pugi::xml_node ResponseElement(const pugi::xml_document& document, std::string_view response) {
  const pugi::xml_node envelope = document.document_element();
  if (!envelope || !HasLocalName(envelope, "Envelope")) return {};
  for (pugi::xml_node body = envelope.first_child(); body; body = body.next_sibling()) {
    if (body.type() != pugi::node_element || !HasLocalName(body, "Body")) continue;
    if (const pugi::xml_node found = FirstChild(body, response)) return found;
  }
  return {};
}

template <class T>
std::optional<T> ReadOne(const pugi::xml_node& response, std::string_view child) {
  if (const pugi::xml_node node = FirstChild(response, child)) return T(node);
  return std::nullopt;
}

template <class T>
std::vector<T> ReadList(const pugi::xml_node& response, std::string_view child) {
  std::vector<T> values;
  for (pugi::xml_node node = response.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_element && HasLocalName(node, child)) values.emplace_back(node);
  }
  return values;
}

}  // namespace

MediaClient::MediaClient(std::shared_ptr<lockscope::Mutex> mutex) : Client(std::move(mutex)) {}

MediaClient::MediaClient(const boost::asio::any_io_executor& executor, std::shared_ptr<lockscope::Mutex> mutex)
    : Client(std::move(mutex)) {
  executor_ = executor;
}

MediaClient::~MediaClient() {
  // Each signal's destructor completes what is still pending with "Cancelled".
  signals_.reset();
}

int MediaClient::Init(std::optional<std::int64_t> timeOffset, const sock::ProxyParams& proxyParams,
                      const std::string& address, const std::string& userName, const std::string& password,
                      std::int32_t maxConcurrent, bool noWsSecurity, bool connectionClose) {
  // Throws std::bad_weak_ptr, before anything changes, when no shared_ptr owns the client.
  const std::shared_ptr<Client> self = shared_from_this();
  auto signals = std::make_unique<Signals>();
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)                                      \
  signals->Operation = std::make_unique<OperationSignal<Operation##Response>>(                     \
      self, static_cast<std::int32_t>(MediaOperation::Operation), true,                             \
      absl::StrCat(kMediaNamespace, "/", #Operation), false);
#include "onvif/media/operations.def"
  // A holder left by an Init without Destroy is torn down first, so that none of its requests is
  // left waiting forever.
  if (signals_) Destroy();
  signals_ = std::move(signals);
  return Client::Init(timeOffset, proxyParams, address, userName, password, maxConcurrent, noWsSecurity,
                      connectionClose);
}

void MediaClient::Destroy() {
  Client::Destroy();
  if (!signals_) return;
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) signals_->Operation->Destroy();
#include "onvif/media/operations.def"
  signals_.reset();
}

#define ONVIF_MEDIA_SIGNAL_NONE(Operation)                                                         \
  signals_->Operation->Signal(handle, localAddress, latencyMs, std::string());
#define ONVIF_MEDIA_SIGNAL_ONE(Operation, Type, member, Child) \
  signals_->Operation->Signal(handle, localAddress, latencyMs, std::string(), ReadOne<Type>(response, #Child));
#define ONVIF_MEDIA_SIGNAL_LIST(Operation, Type, member, Child) \
  signals_->Operation->Signal(handle, localAddress, latencyMs, std::string(), ReadList<Type>(response, #Child));

void MediaClient::HandleResponse(std::int32_t operation, RequestHandle handle,
                                 const boost::asio::ip::address& localAddress, std::int64_t latencyMs,
                                 const pugi::xml_document& document, const AttachmentMap& /*attachments*/) {
  if (!signals_ || operation < 0 || operation >= kMediaOperationCount) return;
  const std::string_view name = kOperationNames[static_cast<std::size_t>(operation)];
  const pugi::xml_node response = ResponseElement(document, absl::StrCat(name, "Response"));
  if (!response) {
    HandleError(operation, handle, localAddress, latencyMs,
                absl::StrCat("/Envelope/Body/", name, "Response element not found"));
    return;
  }
  switch (static_cast<MediaOperation>(operation)) {
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)            \
  case MediaOperation::Operation:                                         \
    ONVIF_MEDIA_SIGNAL_##Payload(Operation __VA_OPT__(, ) __VA_ARGS__) break;
#include "onvif/media/operations.def"
  }
}

#undef ONVIF_MEDIA_SIGNAL_NONE
#undef ONVIF_MEDIA_SIGNAL_ONE
#undef ONVIF_MEDIA_SIGNAL_LIST

void MediaClient::HandleError(std::int32_t operation, RequestHandle handle,
                              const boost::asio::ip::address& localAddress, std::int64_t latencyMs,
                              const std::string& message) {
  if (!signals_ || operation < 0 || operation >= kMediaOperationCount) return;
  switch (static_cast<MediaOperation>(operation)) {
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) \
  case MediaOperation::Operation:                              \
    signals_->Operation->Signal(handle, localAddress, latencyMs, message);  \
    break;
#include "onvif/media/operations.def"
  }
}

// The body of each Request shape (media_bodies.hpp); `operation` is the operation's name.
#define ONVIF_MEDIA_BODY_NOARGS() body::NoArgs(operation)
#define ONVIF_MEDIA_BODY_TOKEN(Name) body::Token(operation, #Name, token)
#define ONVIF_MEDIA_BODY_OPTIONS() body::Options(operation, configuration_token, profile_token)
#define ONVIF_MEDIA_BODY_BINDING() body::Binding(operation, profile_token, configuration_token)
#define ONVIF_MEDIA_BODY_CREATE() body::Create(operation, name, token)
#define ONVIF_MEDIA_BODY_SETTER(Type) body::Setter(operation, configuration.ToXml("media:Configuration"))
#define ONVIF_MEDIA_BODY_STREAM() \
  body::Stream(operation, stream_setup.ToXml("media:StreamSetup"), profile_token)
// The arguments that forward an entry point's parameters to its body builder.
#define ONVIF_MEDIA_ARGS_NOARGS()
#define ONVIF_MEDIA_ARGS_TOKEN(Name) token
#define ONVIF_MEDIA_ARGS_OPTIONS() configuration_token, profile_token
#define ONVIF_MEDIA_ARGS_BINDING() profile_token, configuration_token
#define ONVIF_MEDIA_ARGS_CREATE() name, token
#define ONVIF_MEDIA_ARGS_SETTER(Type) configuration
#define ONVIF_MEDIA_ARGS_STREAM() stream_setup, profile_token

#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)                                                 \
  std::string MediaClient::Operation##Body(ONVIF_MEDIA_PARAMS_##Request) const {                               \
    constexpr const char* operation = #Operation;                                                              \
    return ONVIF_MEDIA_BODY_##Request;                                                                         \
  }                                                                                                            \
  void MediaClient::Operation(ONVIF_MEDIA_PARAMS_##Request) {                                                  \
    const std::string body = Operation##Body(ONVIF_MEDIA_ARGS_##Request);                                      \
    if (signals_) signals_->Operation->Create(address_, body);                                                 \
  }                                                                                                            \
  Connection MediaClient::Operation##Callback(ONVIF_MEDIA_PARAMS_C_##Request                                   \
                                                  std::function<void(const Operation##Response&)> callback) {  \
    const std::string body = Operation##Body(ONVIF_MEDIA_ARGS_##Request);                                      \
    if (signals_) return signals_->Operation->CreateCallback(address_, body, std::move(callback));             \
    if (callback) callback(Operation##Response(weak_from_this().lock(), {}, 0, kSendFailedMessage));             \
    return {};                                                                                                 \
  }                                                                                                            \
  std::future<Operation##Response> MediaClient::Operation##Future(ONVIF_MEDIA_PARAMS_##Request) {              \
    const std::string body = Operation##Body(ONVIF_MEDIA_ARGS_##Request);                                      \
    if (signals_) return signals_->Operation->CreateFuture(address_, body);                                    \
    std::promise<Operation##Response> promise;                                                                 \
    promise.set_value(Operation##Response(weak_from_this().lock(), {}, 0, kSendFailedMessage));                  \
    return promise.get_future();                                                                               \
  }
#include "onvif/media/operations.def"

}  // namespace onvif::media
