#include "testing/onvif_reply_harness.hpp"

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/ip/address.hpp>
#include <pugixml.hpp>

#include "camprobe/print.hpp"
#include "onvif/device/device_client.hpp"
#include "onvif/event/event_client.hpp"
#include "onvif/media/media_client.hpp"
#include "onvif/operation_signal.hpp"
#include "onvif/schema/reply_decoding.hpp"

namespace testing_support {

std::size_t CameraReply::Bytes() const {
  std::size_t bytes = body.size();
  for (const auto& header : headers) bytes += header.size();
  return bytes;
}

CameraReply ReadCameraReply(std::string_view input) {
  CameraReply reply;
  const auto end = input.find("\n\n");
  std::string_view head;
  if (end != std::string_view::npos) {
    head = input.substr(0, end);
    input.remove_prefix(end + 2);
  }
  for (std::string_view rest = head; !rest.empty();) {
    const auto cut = rest.find('\n');
    const std::string_view line = rest.substr(0, cut);
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    if (reply.headers.empty() && reply.status == 200 && line.size() == 3 &&
        line.find_first_not_of("0123456789") == std::string_view::npos) {
      reply.status = std::stol(std::string(line));
      continue;
    }
    reply.headers.emplace_back(line);
    reply.headers.back() += "\r\n";
  }
  reply.body.assign(input);
  return reply;
}

std::string WriteCameraReply(const CameraReply& reply) {
  std::string text;
  if (reply.status != 200) text += std::to_string(reply.status) + "\n";
  for (const auto& header : reply.headers) {
    text += header.substr(0, header.find_last_not_of("\r\n") + 1);
    text += '\n';
  }
  if (!text.empty()) text += '\n';
  return text + reply.body;
}

namespace {

// A service client whose requests are never performed: each reply is handed to it as the core would
// hand over a finished transfer.
template <class Service>
class FedClient : public Service {
 public:
  using Service::Service;

  // The transfer of the request issued last; its reply completes that request's callback.
  onvif::RequestHandle Newest() const { return this->requests_.empty() ? nullptr : this->requests_.back()->easy; }

  void HandleError(std::int32_t operation, onvif::RequestHandle handle, const boost::asio::ip::address& local,
                   std::int64_t latency, const std::string& message) override {
    // A reply without the operation's element is not read by it; any other outcome, an error of the
    // decoding budget included, comes from its reader.
    if (message.ends_with(" element not found")) ++missing;
    if (message.starts_with("Reply decodes to more than ")) ++over_budget;
    Service::HandleError(operation, handle, local, latency, message);
  }

  int missing = 0;
  int over_budget = 0;
};

// What the core holds of a reply once it has split and parsed it, and the budget of each reading.
struct ParsedReply {
  std::string body_text;
  onvif::AttachmentMap attachments;
  pugi::xml_document document;
  std::size_t budget = 0;
};

// The core's steps before a service client reads the reply (Client::Interpret): the MTOM split, the
// status, the parse with its limits. Empty, or the error text with which the core would complete the
// request instead.
std::string Parse(const CameraReply& reply, ParsedReply& parsed) {
  const onvif::ByteVector body(reply.body.begin(), reply.body.end());
  if (!onvif::SplitMtomReply(reply.headers, body, parsed.body_text, parsed.attachments)) return "Invalid xml";
  return onvif::ReplyDocument(reply.status, parsed.body_text, parsed.document);
}

// The hand-over of Client::Deliver: one decoding budget for the reading, and whatever it throws ends
// the request with an error.
template <class Service>
void Hand(FedClient<Service>& client, std::int32_t operation, onvif::RequestHandle handle, const ParsedReply& parsed) {
  const boost::asio::ip::address local;
  std::lock_guard<lockscope::Mutex> lock(*client.GetMutex());
  try {
    const onvif::ReplyDecoding decoding(parsed.budget);
    client.HandleResponse(operation, handle, local, 0, parsed.document, parsed.attachments);
  } catch (const std::exception& e) {
    client.HandleError(operation, handle, local, 0, e.what());
  }
}

// Every operation's reader; no request waits, so the values are dropped once read.
template <class Service>
void EveryOperation(FedClient<Service>& client, std::int32_t count, const ParsedReply& parsed, ReplyReading& reading) {
  for (std::int32_t operation = 0; operation < count; ++operation) {
    const int missing = client.missing;
    Hand(client, operation, nullptr, parsed);
    reading.responses += client.missing == missing;
  }
}

// Issues a request through `call` and hands it the reply, so that its callback runs as it would in
// camprobe.
template <class Service, class Operation, class Call>
void Printed(FedClient<Service>& client, Operation operation, const ParsedReply& parsed, Call call) {
  const onvif::Connection connection = call();
  Hand(client, static_cast<std::int32_t>(operation), client.Newest(), parsed);
}

template <class Service>
std::shared_ptr<FedClient<Service>> Started() {
  auto client = std::make_shared<FedClient<Service>>(std::make_shared<lockscope::Mutex>("reply_harness::mutex_"));
  // An address nobody serves: nothing is ever sent.
  client->Init(std::nullopt, {}, "http://127.0.0.1:9/onvif", "user", "password", 0, false, false);
  return client;
}

std::size_t Bytes(const std::vector<std::string>& lines) {
  std::size_t bytes = 0;
  for (const auto& line : lines) bytes += line.size() + 1;
  return bytes;
}

void ReadDevice(const ParsedReply& parsed, ReplyReading& reading) {
  using onvif::device::DeviceClient;
  const auto client = Started<DeviceClient>();
  EveryOperation(*client, static_cast<std::int32_t>(onvif::device::DeviceOperation::kCount), parsed, reading);
  Printed(*client, onvif::device::DeviceOperation::GetNetworkInterfaces, parsed, [&] {
    return client->GetNetworkInterfacesCallback([&](const onvif::device::GetNetworkInterfacesResponse& response) {
      reading.printed += Bytes(camprobe::TokenLines(response.NetworkInterfaces));
    });
  });
  Printed(*client, onvif::device::DeviceOperation::SystemReboot, parsed, [&] {
    return client->SystemRebootCallback([&](const onvif::device::SystemRebootResponse& response) {
      reading.printed += response.Message.value_or("").size();
    });
  });
  reading.over_budget += client->over_budget;
  client->Destroy();
}

void ReadMedia(const ParsedReply& parsed, ReplyReading& reading) {
  using onvif::media::MediaClient;
  const auto client = Started<MediaClient>();
  EveryOperation(*client, onvif::media::kMediaOperationCount, parsed, reading);
  Printed(*client, onvif::media::MediaOperation::GetProfiles, parsed, [&] {
    return client->GetProfilesCallback([&](const onvif::media::GetProfilesResponse& response) {
      reading.printed += Bytes(camprobe::TokenLines(response.profiles_));
    });
  });
  Printed(*client, onvif::media::MediaOperation::GetVideoSources, parsed, [&] {
    return client->GetVideoSourcesCallback([&](const onvif::media::GetVideoSourcesResponse& response) {
      reading.printed += Bytes(camprobe::TokenLines(response.videosources_));
    });
  });
  Printed(*client, onvif::media::MediaOperation::GetVideoSourceConfiguration, parsed, [&] {
    return client->GetVideoSourceConfigurationCallback(
        "token", [&](const onvif::media::GetVideoSourceConfigurationResponse& response) {
          if (response.configuration_) {
            reading.printed += Bytes(camprobe::VideoSourceConfigurationLines(*response.configuration_));
          }
        });
  });
  reading.over_budget += client->over_budget;
  client->Destroy();
}

// What camprobe asks of a subscription while it follows it (camprobe/pull_messages.cpp).
const onvif::Duration kPullTimeout(0, 0, 0, 0, 0, 5);
constexpr int kPullLimit = 100;
const onvif::Duration kRenewTermination(0, 0, 0, 0, 0, 10);
// Pulls and renewals sent per reading: each echoes the reference parameters, so a reply that makes
// echoing them costly costs that again for every request for as long as camprobe follows it.
constexpr int kFollowedRounds = 3;

// Sends what camprobe sends to the subscription: a pull after every reply, a renewal before it lapses.
// The first pull's request is counted as printed.
void Follow(onvif::event::EventClient& client, const onvif::EndpointReferenceType& reference, ReplyReading& reading) {
  const auto& parameters = reference.ReferenceParameters.children;
  const auto& pull = *client.signals()->PullMessages;
  reading.printed +=
      client
          .BuildEnvelope(pull.authenticate(), pull.addressing(), pull.action(), parameters, reference.Address,
                         onvif::event::EventClient::PullMessagesBody(kPullTimeout, kPullLimit))
          .size();
  for (int round = 0; round < kFollowedRounds; ++round) {
    client.PullMessages(parameters, reference.Address, kPullTimeout, kPullLimit);
    client.Renew(parameters, reference.Address, kRenewTermination);
  }
}

void ReadEvents(const ParsedReply& parsed, ReplyReading& reading) {
  using onvif::event::EventClient;
  const auto client = Started<EventClient>();
  EveryOperation(*client, static_cast<std::int32_t>(onvif::event::EventOperation::kCount), parsed, reading);
  std::optional<onvif::EndpointReferenceType> subscription;
  Printed(*client, onvif::event::EventOperation::CreatePullPointSubscription, parsed, [&] {
    return client->CreatePullPointSubscriptionCallback(
        std::nullopt, std::nullopt, std::nullopt,
        [&](const onvif::event::CreatePullPointSubscriptionResponse& response) {
          subscription = response.SubscriptionReference;
        });
  });
  if (subscription) Follow(*client, *subscription, reading);
  Printed(*client, onvif::event::EventOperation::PullMessages, parsed, [&] {
    return client->PullMessagesCallback({}, "http://127.0.0.1:9/subscription", onvif::Duration(0, 0, 0, 0, 0, 5), 100,
                                        [&](const onvif::event::PullMessagesResponse& response) {
                                          for (const auto& message : response.NotificationMessage)
                                            reading.printed += message.ToXml().size() + 1;
                                        });
  });
  reading.over_budget += client->over_budget;
  client->Destroy();
}

}  // namespace

ReplyReading ReadThroughEveryOperation(const CameraReply& reply) {
  return ReadThroughEveryOperation(reply, onvif::kMaxReplyDecodedBytes);
}

ReplyReading ReadThroughEveryOperation(const CameraReply& reply, std::size_t budget_bytes) {
  static const int library = onvif::Init();
  (void)library;
  ReplyReading reading;
  try {
    ParsedReply parsed;
    parsed.budget = budget_bytes;
    reading.refusal = Parse(reply, parsed);
    if (!reading.refusal.empty()) return reading;
    ReadDevice(parsed, reading);
    ReadMedia(parsed, reading);
    ReadEvents(parsed, reading);
  } catch (const std::exception&) {
    // Only what the core lets through reaches the readers; a failure there is the core's error text.
  }
  return reading;
}

}  // namespace testing_support
