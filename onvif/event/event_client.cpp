/*
 * Builds the event service's request bodies and command parameters, and routes each parsed reply
 * or error to the signal of its operation. Every switch and table here is generated from the rows
 * of event/operations.def, in the same order as EventOperation. A call goes from a body builder to
 * a ...Command method, which pairs the body with an address: either the service's own, or a
 * subscription's with its reference parameters and an echo. The Dispatch styles of the header then
 * send it. Replies come back through HandleResponse, which selects the row's reply element, turns
 * a missing one into an error through HandleError, and otherwise signals the fields read from it.
 */
#include "onvif/event/event_client.hpp"

#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include <absl/strings/str_cat.h>

#include "onvif/schema/xml_writers.hpp"
#include "onvif/service_client_impl.hpp"
#include "utility/encoding.hpp"

namespace onvif::event {

namespace {

// The number of rows in operations.def. HandleResponse rejects any operation number outside [0,
// kOperationCount) before it indexes kElements.
constexpr std::size_t kOperationCount = static_cast<std::size_t>(EventOperation::kCount);

// The element name of each row, in operation order, for the "element not found" texts.
constexpr const char* kElements[] = {
#define ONVIF_EVENT_OPERATION(Name, Action, Element, ...) #Element,
#include "onvif/event/operations.def"
};
// Keeps kElements indexable by every valid operation number.
static_assert(std::size(kElements) == kOperationCount, "one reply element per operation");

}  // namespace

// Makes one signal per row, tagged with its EventOperation number so that replies and errors can
// be routed back to it, and given the row's Action.
EventSignals::EventSignals(const std::shared_ptr<Client>& client) {
#define ONVIF_EVENT_OPERATION(Name, Action, ...)                                                                    \
  Name = std::make_unique<OperationSignal<Name##Response>>(client, static_cast<std::int32_t>(EventOperation::Name), \
                                                           true, Action, true);
#include "onvif/event/operations.def"
}

// Every signal is dereferenced without a null check, so this relies on the constructor having made
// all of them.
void EventSignals::Destroy() {
#define ONVIF_EVENT_OPERATION(Name, ...) Name->Destroy();
#include "onvif/event/operations.def"
}

EventClient::~EventClient() = default;

void EventClient::HandleError(std::int32_t operation, RequestHandle handle,
                              const boost::asio::ip::address& localAddress, std::int64_t latencyMs,
                              const std::string& message) {
  // Does nothing while there are no signals. An operation number outside the table matches no case
  // and is dropped.
  if (!signals_) return;
  switch (static_cast<EventOperation>(operation)) {
#define ONVIF_EVENT_OPERATION(Name, ...)                              \
  case EventOperation::Name:                                          \
    signals_->Name->Signal(handle, localAddress, latencyMs, message); \
    return;
#include "onvif/event/operations.def"
    case EventOperation::kCount:
      break;
  }
}

void EventClient::HandleResponse(std::int32_t operation, RequestHandle handle,
                                 const boost::asio::ip::address& localAddress, std::int64_t latencyMs,
                                 const pugi::xml_document& document, const AttachmentMap& attachments) {
  // Checked before kElements is indexed, since an out-of-range number would read past the array. A
  // reply for an unknown operation is dropped without any signal.
  if (!signals_ || operation < 0 || static_cast<std::size_t>(operation) >= kOperationCount) return;
  const char* element_name = kElements[operation];
  const pugi::xml_node element = reply::SelectResponse(document, element_name);
  // A reply without the row's element becomes an error on that operation's own signal, with a text
  // naming the expected element.
  if (!element) {
    HandleError(operation, handle, localAddress, latencyMs, reply::MissingResponse(document, element_name));
    return;
  }
  // Bundles the element with the attachments; the field reads expanded from each row's Fields read
  // through this name. The leading empty string is the error text of a successful reply.
  const reply::Reply reply{element, attachments};
  switch (static_cast<EventOperation>(operation)) {
#define ONVIF_EVENT_OPERATION(Name, Action, Element, Params, Args, Fields)                               \
  case EventOperation::Name:                                                                             \
    signals_->Name->Signal(handle, localAddress, latencyMs, std::string() ONVIF_RESPONSE_READS(Fields)); \
    return;
#include "onvif/event/operations.def"
    case EventOperation::kCount:
      break;
  }
}

std::string EventClient::CreatePullPointSubscriptionBody(const std::optional<std::string>& Filter,
                                                         const std::optional<std::string>& InitialTerminationTime,
                                                         const std::optional<std::string>& SubscriptionPolicy) {
  // Filter and SubscriptionPolicy are appended raw, and each only when present.
  // InitialTerminationTime is handed as an optional to ToXmlElement. The children keep the order
  // Filter, InitialTerminationTime, SubscriptionPolicy.
  std::string body = "<s:Body><tev:CreatePullPointSubscription>";
  if (Filter) absl::StrAppend(&body, "<tev:Filter>", *Filter, "</tev:Filter>");
  absl::StrAppend(&body, ToXmlElement("tev:InitialTerminationTime", InitialTerminationTime));
  if (SubscriptionPolicy)
    absl::StrAppend(&body, "<tev:SubscriptionPolicy>", *SubscriptionPolicy, "</tev:SubscriptionPolicy>");
  body += "</tev:CreatePullPointSubscription></s:Body>";
  return body;
}

std::string EventClient::GetEventPropertiesBody() { return "<s:Body><tev:GetEventProperties/></s:Body>"; }

std::string EventClient::GetServiceCapabilitiesBody() { return "<s:Body><tev:GetServiceCapabilities/></s:Body>"; }

std::string EventClient::PullMessagesBody(const Duration& Timeout, int MessageLimit) {
  // MessageLimit is written by StrCat as a decimal number, and Timeout as its ToString text inside
  // an element.
  return absl::StrCat("<s:Body><tev:PullMessages>", ToXmlElement("tev:Timeout", Timeout.ToString()),
                      "<tev:MessageLimit>", MessageLimit, "</tev:MessageLimit></tev:PullMessages></s:Body>");
}

std::string EventClient::RenewBody(const Duration& TerminationTime) {
  return absl::StrCat("<s:Body><wsnt:Renew>", ToXmlElement("wsnt:TerminationTime", TerminationTime.ToString()),
                      "</wsnt:Renew></s:Body>");
}

std::string EventClient::UnsubscribeBody() { return "<s:Body><wsnt:Unsubscribe/></s:Body>"; }

namespace {

// Requests to the event service itself set only url and body; every other CommandParams field
// keeps its default.
CommandParams ToService(const std::string& address, std::string body) {
  CommandParams command;
  command.url = address;
  command.body = std::move(body);
  return command;
}

// PullMessages, Renew and Unsubscribe go to the subscription manager the camera named, with its
// reference parameters echoed in the header and its address as To.
CommandParams ToSubscription(const std::vector<XmlElementValue>& referenceParameters,
                             std::shared_ptr<const ReferenceEcho> echo, const std::string& address, std::string body,
                             std::int64_t timeoutMs = kDefaultTimeoutMs) {
  // timeoutMs defaults to kDefaultTimeoutMs; only PullMessagesCommand passes a longer limit.
  CommandParams command;
  command.url = address;
  command.referenceParameters = referenceParameters;
  command.referenceEcho = std::move(echo);
  command.to = address;
  command.body = std::move(body);
  command.timeoutMs = timeoutMs;
  return command;
}

}  // namespace

// The cached echo is read under the lock, while the comparison and the building of a new echo run
// outside it, so the mutex is held only for the copy and the store. When two threads race with
// different parameters, the last store wins, and each thread still returns the echo it made. An
// exception while building the echo yields null instead of failing the request.
std::shared_ptr<const ReferenceEcho> EventClient::EchoOf(const std::vector<XmlElementValue>& parameters) const {
  try {
    std::shared_ptr<const ReferenceEcho> last;
    {
      std::lock_guard<std::mutex> lock(echo_mutex_);
      last = echo_;
    }
    if (last && last->Echoes(parameters)) return last;
    auto made = std::make_shared<const ReferenceEcho>(parameters);
    std::lock_guard<std::mutex> lock(echo_mutex_);
    echo_ = made;
    return made;
  } catch (const std::exception&) {
    return nullptr;
  }
}

CommandParams EventClient::CreatePullPointSubscriptionCommand(
    const std::optional<std::string>& Filter, const std::optional<std::string>& InitialTerminationTime,
    const std::optional<std::string>& SubscriptionPolicy) const {
  return ToService(GetAddress(), CreatePullPointSubscriptionBody(Filter, InitialTerminationTime, SubscriptionPolicy));
}

CommandParams EventClient::GetEventPropertiesCommand() const {
  return ToService(GetAddress(), GetEventPropertiesBody());
}

CommandParams EventClient::GetServiceCapabilitiesCommand() const {
  return ToService(GetAddress(), GetServiceCapabilitiesBody());
}

CommandParams EventClient::PullMessagesCommand(const std::vector<XmlElementValue>& ReferenceParameters,
                                               const std::string& Address, const Duration& Timeout,
                                               int MessageLimit) const {
  // The camera may hold a pull for the whole requested timeout; the transfer gets 8 s more.
  // Saturated: a Timeout of the largest total must not overflow.
  const std::int64_t total = Timeout.TotalMilliseconds();
  // Saturating add: a total within kDefaultTimeoutMs of the int64 maximum is clamped to that
  // maximum instead of wrapping to a negative limit. Any smaller total simply gains
  // kDefaultTimeoutMs.
  const std::int64_t limit = total > std::numeric_limits<std::int64_t>::max() - kDefaultTimeoutMs
                                 ? std::numeric_limits<std::int64_t>::max()
                                 : total + kDefaultTimeoutMs;
  return ToSubscription(ReferenceParameters, EchoOf(ReferenceParameters), Address,
                        PullMessagesBody(Timeout, MessageLimit), limit);
}

CommandParams EventClient::RenewCommand(const std::vector<XmlElementValue>& ReferenceParameters,
                                        const std::string& Address, const Duration& TerminationTime) const {
  return ToSubscription(ReferenceParameters, EchoOf(ReferenceParameters), Address, RenewBody(TerminationTime));
}

CommandParams EventClient::UnsubscribeCommand(const std::vector<XmlElementValue>& ReferenceParameters,
                                              const std::string& Address) const {
  return ToSubscription(ReferenceParameters, EchoOf(ReferenceParameters), Address, UnsubscribeBody());
}

}  // namespace onvif::event

// The one explicit instantiation of the service client base for the event signals.
template class onvif::ServiceClient<onvif::event::EventSignals>;
