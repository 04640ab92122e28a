// The device client's reply side: the error switch and the reply parser, generated from
// operations.def, and the backup files' attachment lookup. Runs on the thread that runs Update,
// with the client mutex held. Apart from device_client.cpp (which creates and tears down the
// signals), so that neither unit is large.
#include <algorithm>
#include <string>
#include <vector>

#include "onvif/device/device_client.hpp"
#include "onvif/device/device_signals.hpp"

namespace onvif::device {

void DeviceClient::HandleError(std::int32_t operation, RequestHandle handle,
                               const boost::asio::ip::address& localAddress, std::int64_t latencyMs,
                               const std::string& message) {
  if (!signals_) return;
  switch (static_cast<DeviceOperation>(operation)) {
#define ONVIF_DEVICE_OPERATION(Name, ...)                             \
  case DeviceOperation::Name:                                         \
    signals_->Name->Signal(handle, localAddress, latencyMs, message); \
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
#define ONVIF_DEVICE_OPERATION(Name, Authenticate, Element, Reported, Shape, Params, Args, Fields)          \
  case DeviceOperation::Name: {                                                                             \
    const pugi::xml_node element = reply::SelectResponse(document, #Element);                               \
    if (!element) {                                                                                         \
      HandleError(operation, handle, localAddress, latencyMs, reply::MissingResponse(document, #Reported)); \
      return;                                                                                               \
    }                                                                                                       \
    [[maybe_unused]] const reply::Reply reply{element, attachments};                                        \
    signals_->Name->Signal(handle, localAddress, latencyMs, std::string() ONVIF_RESPONSE_READS(Fields));    \
    return;                                                                                                 \
  }
#include "onvif/device/operations.def"
      case DeviceOperation::kCount:
        break;
    }
  } catch (const reply::Failure& failure) {
    HandleError(operation, handle, localAddress, latencyMs, failure.what());
  }
}

}  // namespace onvif::device

namespace onvif::reply {

// Each backup file refers to its bytes by the href of its xop:Include: the first attachment (in
// content-id order) whose id occurs in the href supplies them. A file without an href is left out;
// a file whose href names no attachment fails the whole reply. Each file gets a copy of the bytes,
// so several files naming one large part would hold it many times over: every copy is charged to
// the reply's decoding budget before it is made.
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
    schema::Store(file.Data->Include->Content, std::vector<char>(match->second.begin(), match->second.end()));
    files.push_back(std::move(file));
  }
  if (illegal) throw Failure("Illegal MTOM data");
  return files;
}

}  // namespace onvif::reply
