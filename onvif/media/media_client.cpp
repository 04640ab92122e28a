#include "onvif/media/media_client_class.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include <absl/strings/str_cat.h>

#include "onvif/media/media_signals.hpp"
#include "onvif/operation_table.hpp"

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
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)                \
  signals->Operation = std::make_unique<OperationSignal<Operation##Response>>( \
      self, static_cast<std::int32_t>(MediaOperation::Operation), true,        \
      absl::StrCat(kMediaNamespace, "/", #Operation), false);
#include "onvif/media/operations.def"
  // A holder left by an Init without Destroy is torn down first, so that none of its requests is
  // left waiting forever.
  if (GetSignals()) Destroy();
  {
    std::lock_guard<lockscope::Mutex> lock(*mutex_);
    signals_ = std::move(signals);
  }
  return Client::Init(timeOffset, proxyParams, address, userName, password, maxConcurrent, noWsSecurity,
                      connectionClose);
}

void MediaClient::Destroy() {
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
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) signals->Operation->Destroy();
#include "onvif/media/operations.def"
}

void MediaClient::HandleResponse(std::int32_t operation, RequestHandle handle,
                                 const boost::asio::ip::address& localAddress, std::int64_t latencyMs,
                                 const pugi::xml_document& document, const AttachmentMap& /*attachments*/) {
  if (!signals_ || operation < 0 || operation >= kMediaOperationCount) return;
  const std::string_view name = kOperationNames[static_cast<std::size_t>(operation)];
  const std::string element = absl::StrCat(std::string(name), "Response");
  const pugi::xml_node response = reply::SelectResponse(document, element.c_str());
  if (!response) {
    HandleError(operation, handle, localAddress, latencyMs, reply::MissingResponse(document, element));
    return;
  }
  switch (static_cast<MediaOperation>(operation)) {
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)                   \
  case MediaOperation::Operation:                                                 \
    unit::Reply##Operation(*signals_, handle, localAddress, latencyMs, response); \
    break;
#include "onvif/media/operations.def"
  }
}

void MediaClient::HandleError(std::int32_t operation, RequestHandle handle,
                              const boost::asio::ip::address& localAddress, std::int64_t latencyMs,
                              const std::string& message) {
  if (!signals_ || operation < 0 || operation >= kMediaOperationCount) return;
  switch (static_cast<MediaOperation>(operation)) {
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)            \
  case MediaOperation::Operation:                                          \
    signals_->Operation->Signal(handle, localAddress, latencyMs, message); \
    break;
#include "onvif/media/operations.def"
  }
}

}  // namespace onvif::media
