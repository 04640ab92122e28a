/*
 * Holds what every media operation shares: the name table, the creation and teardown of the signal
 * holder, and the dispatch of replies and errors by operation number. HandleResponse takes the
 * operation's name from the table, looks for the "<Name>Response" element in the reply and passes
 * it to that row's reply reader, which is defined in the row's own unit. A missing element goes to
 * HandleError, which completes the waiting request with the message and no payload. Both return at
 * once for a number outside 0..kMediaOperationCount-1 or when there are no signals. The
 * ServiceClient template is instantiated here for MediaSignals.
 */
#include "onvif/media/media_client_class.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include <absl/strings/str_cat.h>

#include "onvif/media/media_signals.hpp"
#include "onvif/operation_table.hpp"
#include "onvif/service_client_impl.hpp"

namespace onvif::media {
namespace {

// Indexed by operation number: the enum and this array expand the same rows in the same order, so
// entry k names operation k.
constexpr std::array<std::string_view, kMediaOperationCount> kOperationNames{
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) #Operation,
#include "onvif/media/operations.def"
};

// The numbering relies on the table's byte-wise order: an operation comes before its Options and
// its plural.
static_assert(std::is_sorted(kOperationNames.begin(), kOperationNames.end()), "operations.def rows out of order");
// is_sorted accepts equal neighbours, so a repeated row needs this separate check.
static_assert(std::adjacent_find(kOperationNames.begin(), kOperationNames.end()) == kOperationNames.end(),
              "operations.def rows repeated");

}  // namespace

MediaSignals::MediaSignals(const std::shared_ptr<Client>& client) {
// Each signal gets its operation number and its SOAP action, for example kMediaNamespace followed
// by "/GetProfiles".
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)           \
  Operation = std::make_unique<OperationSignal<Operation##Response>>(     \
      client, static_cast<std::int32_t>(MediaOperation::Operation), true, \
      absl::StrCat(kMediaNamespace, "/", #Operation), false);
#include "onvif/media/operations.def"
}

void MediaSignals::Destroy() {
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) Operation->Destroy();
#include "onvif/media/operations.def"
}

MediaClient::~MediaClient() = default;

void MediaClient::HandleResponse(std::int32_t operation, RequestHandle handle,
                                 const boost::asio::ip::address& localAddress, std::int64_t latencyMs,
                                 const pugi::xml_document& document, const AttachmentMap& /*attachments*/) {
  // signals_ is null before Init and after Destroy. The range check keeps a stray number from
  // indexing past the name table.
  if (!signals_ || operation < 0 || operation >= kMediaOperationCount) return;
  const std::string_view name = kOperationNames[static_cast<std::size_t>(operation)];
  // For operation GetProfiles this looks for GetProfilesResponse. The tests show a match on the
  // local name, whatever the prefix and with case counting.
  const std::string element = absl::StrCat(std::string(name), "Response");
  const pugi::xml_node response = reply::SelectResponse(document, element.c_str());
  if (!response) {
    HandleError(operation, handle, localAddress, latencyMs, reply::MissingResponse(document, element));
    return;
  }
  // Only the row's reader needs the complete response class, so this unit needs none of them.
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
  // Every signal takes the same error arguments, so no reader is involved and the payload stays
  // empty.
  switch (static_cast<MediaOperation>(operation)) {
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)            \
  case MediaOperation::Operation:                                          \
    signals_->Operation->Signal(handle, localAddress, latencyMs, message); \
    break;
#include "onvif/media/operations.def"
  }
}

}  // namespace onvif::media

// Emits the ServiceClient members for MediaSignals in this unit only.
template class onvif::ServiceClient<onvif::media::MediaSignals>;
