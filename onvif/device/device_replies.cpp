// The device client's reply side: the error switch and the reply parser, generated from
// operations.def, and the backup files' attachment lookup. Runs on the thread that runs Update,
// with the client mutex held. Apart from device_client.cpp (which creates and tears down the
// signals), so that neither unit is large.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "onvif/device/device_client.hpp"
#include "onvif/device/device_signals.hpp"
#include "onvif/schema/reply_decoding.hpp"
#include "onvif/word_search.hpp"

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
// the reply's decoding budget before it is made. The ids are searched for in all hrefs at once, in
// time linear in the reply however many files and parts it holds; the search's tables are charged
// too.
template <>
std::vector<BackupFile> ReadBACKUPS<BackupFile>(const Reply& reply, const char* name) {
  std::vector<BackupFile> files;
  std::vector<BackupFile> parsed = GetElements<BackupFile>(reply.element, name);
  const auto href_of = [](const BackupFile& file) -> const std::string* {
    return file.Data && file.Data->Include && file.Data->Include->href ? &*file.Data->Include->href : nullptr;
  };
  std::optional<std::size_t> longest_href;
  for (const BackupFile& file : parsed) {
    if (const std::string* href = href_of(file)) longest_href = std::max(longest_href.value_or(0), href->size());
  }
  if (!longest_href) return files;

  // Counted first, so that the lists and the search's tables are charged before they take room. An
  // id longer than every href occurs in none of them.
  std::size_t id_count = 0;
  std::size_t id_bytes = 0;
  for (const auto& entry : reply.attachments) {
    if (entry.first.size() > *longest_href) continue;
    ++id_count;
    id_bytes += entry.first.size();
  }
  std::vector<std::string_view> ids;
  std::vector<const AttachmentMap::value_type*> parts;
  ReplyDecoding::Charge(WordSearch::BytesFor(id_bytes) + id_count * (sizeof(ids[0]) + sizeof(parts[0])) +
                        parsed.size() * sizeof(files[0]));
  ids.reserve(id_count);
  parts.reserve(id_count);
  files.reserve(parsed.size());
  for (const auto& entry : reply.attachments) {
    if (entry.first.size() > *longest_href) continue;
    ids.push_back(entry.first);
    parts.push_back(&entry);
  }
  const WordSearch search(ids);

  bool illegal = false;
  for (BackupFile& file : parsed) {
    const std::string* href = href_of(file);
    if (!href) continue;
    const std::optional<std::size_t> match = search.First(*href);
    if (!match) {
      illegal = true;
      continue;
    }
    const ByteVector& bytes = parts[*match]->second;
    ReplyDecoding::Expect(bytes.size());
    schema::Store(file.Data->Include->Content, std::vector<char>(bytes.begin(), bytes.end()));
    files.push_back(std::move(file));
  }
  if (illegal) throw Failure("Illegal MTOM data");
  return files;
}

}  // namespace onvif::reply
