/*
 * Serves a fake ONVIF camera from a script. BodyOperation takes the operation name from each SOAP
 * request. Answer logs that name with its arrival time, applies the WS-Security check, then uses a
 * queued one-time reply before the standing responder set by On. One mutex guards the answer maps
 * and the two parallel logs that Operations, Arrivals and Count read. The camera_reply helpers
 * build reply body strings, and AnswerAsSampleCamera registers standing answers built from them,
 * with times taken from a camera clock set behind the local one.
 */
#include "testing/camera_script.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <pugixml.hpp>

namespace testing_support {

namespace {

// Strips any namespace prefix by cutting at the last colon, so "s:Body" gives "Body", and a name
// without a colon comes back whole.
const char* LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon == nullptr ? name : colon + 1;
}

// Skips text, comments and other non-element nodes, and returns a null node when no element child
// exists.
pugi::xml_node FirstElementChild(const pugi::xml_node& node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) return child;
  }
  return {};
}

// Matches by local name only, so the Body element is found whatever prefix the envelope uses.
pugi::xml_node ChildNamed(const pugi::xml_node& node, const char* local) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && std::strcmp(LocalName(child.name()), local) == 0) return child;
  }
  return {};
}

}  // namespace

std::string BodyOperation(const CameraRequest& request) {
  pugi::xml_document document;
  // A body that does not parse yields "", which Answer then looks up like any other name.
  if (!document.load_buffer(request.body.data(), request.body.size())) return "";
  // Goes from the envelope to its Body child, then to the Body's first element. A null node at any
  // step leaves the later steps null too, so a missing Body also ends in "".
  const pugi::xml_node operation = FirstElementChild(ChildNamed(FirstElementChild(document), "Body"));
  return operation ? LocalName(operation.name()) : "";
}

CameraScript::CameraScript(std::string username) : username_(std::move(username)) {}

// A later call for the same operation replaces the earlier responder.
void CameraScript::On(const std::string& operation, Responder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  standing_[operation] = std::move(responder);
}

void CameraScript::On(const std::string& operation, CameraReply reply) {
  // The reply is captured once and copied out on every request, so each request of the operation
  // gets the same answer.
  On(operation, [reply = std::move(reply)](const CameraRequest&) { return reply; });
}

// Replies queue per operation in call order, and each is handed out once, oldest first.
void CameraScript::Then(const std::string& operation, CameraReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  once_[operation].push_back(std::move(reply));
}

void CameraScript::Attach(FakeCamera& camera) {
  // The handler captures this, which is why the script must outlive the camera's use of it.
  camera.SetHandler([this](const CameraRequest& request) { return Answer(request); });
}

CameraReply CameraScript::Answer(const CameraRequest& request) {
  const std::string operation = BodyOperation(request);
  Responder responder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Logged before the authorization check, so refused requests still appear in Operations,
    // Arrivals and Count.
    received_.push_back(operation);
    arrivals_.push_back(std::chrono::steady_clock::now());
    // Runs before the one-time queue is consulted, so a refused request consumes no Then reply.
    // Without a user name, no check is made.
    if (!username_.empty() && operation != "GetSystemDateAndTime" && request.wsse != WsseCheck::kValid) {
      return FakeCamera::Fault12("Sender not Authorized", 400);
    }
    // operator[] inserts an empty queue the first time an operation is seen. A non-empty queue
    // wins over the standing answer.
    auto& once = once_[operation];
    if (!once.empty()) {
      CameraReply reply = std::move(once.front());
      once.pop_front();
      return reply;
    }
    const auto found = standing_.find(operation);
    // Unregistered names get a fault naming them, including "" from an unparsable body, which
    // gives "Action not supported: " followed by nothing.
    if (found == standing_.end()) return FakeCamera::Fault12("Action not supported: " + operation, 400);
    // Copied so the responder can run after the lock is released, even if On replaces the map
    // entry meanwhile.
    responder = found->second;
  }
  // Outside the lock: a responder may take its time (a pull that waits for messages).
  return responder(request);
}

std::vector<std::string> CameraScript::Operations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::vector<std::chrono::steady_clock::time_point> CameraScript::Arrivals(const std::string& operation) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::chrono::steady_clock::time_point> times;
  // received_ and arrivals_ are pushed together under the lock, so index i of one matches index i
  // of the other.
  for (std::size_t i = 0; i < received_.size(); ++i) {
    if (received_[i] == operation) times.push_back(arrivals_[i]);
  }
  return times;
}

int CameraScript::Count(const std::string& operation) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count(received_.begin(), received_.end(), operation));
}

namespace camera_reply {

namespace {

constexpr const char* kMedia = " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"";
constexpr const char* kEvents =
    " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\" xmlns:wsa=\"http://www.w3.org/2005/08/addressing\""
    " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\"";

// An empty token leaves out the attribute entirely rather than writing token="".
std::string TokenAttribute(const std::string& token) { return token.empty() ? "" : " token=\"" + token + "\""; }

// Each time element is written only when its text is non-empty, so two empty times give "".
std::string Times(const std::string& currentTime, const std::string& terminationTime) {
  std::string xml;
  if (!currentTime.empty()) xml += "<wsnt:CurrentTime>" + currentTime + "</wsnt:CurrentTime>";
  if (!terminationTime.empty()) xml += "<wsnt:TerminationTime>" + terminationTime + "</wsnt:TerminationTime>";
  return xml;
}

}  // namespace

boost::posix_time::ptime CameraClock(std::chrono::milliseconds behind) {
  const auto now = boost::posix_time::second_clock::universal_time();
  // Integer division drops the sub-second part of behind: 1500 ms sets the clock back 1 s, and 999
  // ms not at all. The base clock also has whole-second resolution.
  return now - boost::posix_time::seconds(static_cast<long>(behind.count() / 1000));
}

std::string UtcDateTime(const boost::posix_time::ptime& utc) {
  const auto date = utc.date();
  // Numbers are written without zero padding, so 07:03:09 gives Hour 7, Minute 3, Second 9.
  const auto time = utc.time_of_day();
  return "<tt:UTCDateTime><tt:Time><tt:Hour>" + std::to_string(time.hours()) + "</tt:Hour><tt:Minute>" +
         std::to_string(time.minutes()) + "</tt:Minute><tt:Second>" + std::to_string(time.seconds()) +
         "</tt:Second></tt:Time><tt:Date><tt:Year>" + std::to_string(static_cast<int>(date.year())) +
         "</tt:Year><tt:Month>" + std::to_string(static_cast<int>(date.month())) + "</tt:Month><tt:Day>" +
         std::to_string(static_cast<int>(date.day())) + "</tt:Day></tt:Date></tt:UTCDateTime>";
}

std::string SystemDateAndTime(const std::string& dateTimeFields) {
  return "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>NTP</tt:DateTimeType>"
         "<tt:DaylightSavings>false</tt:DaylightSavings>" +
         dateTimeFields + "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>";
}

std::string NetworkInterfaces(const std::vector<std::string>& tokens) {
  std::string xml = "<tds:GetNetworkInterfacesResponse>";
  for (const auto& token : tokens) {
    xml += "<tds:NetworkInterfaces" + TokenAttribute(token) + "><tt:Enabled>true</tt:Enabled></tds:NetworkInterfaces>";
  }
  return xml + "</tds:GetNetworkInterfacesResponse>";
}

std::string Profiles(const std::vector<std::string>& tokens) {
  std::string xml = std::string("<trt:GetProfilesResponse") + kMedia + ">";
  for (const auto& token : tokens) {
    xml += "<trt:Profiles" + TokenAttribute(token) + " fixed=\"true\"><tt:Name>Profile " + token +
           "</tt:Name></trt:Profiles>";
  }
  return xml + "</trt:GetProfilesResponse>";
}

std::string VideoSources(const std::vector<std::string>& tokens) {
  std::string xml = std::string("<trt:GetVideoSourcesResponse") + kMedia + ">";
  for (const auto& token : tokens) {
    xml += "<trt:VideoSources" + TokenAttribute(token) +
           "><tt:Framerate>25</tt:Framerate><tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080</tt:Height>"
           "</tt:Resolution></trt:VideoSources>";
  }
  return xml + "</trt:GetVideoSourcesResponse>";
}

std::string VideoSourceConfiguration(const std::string& configurationXml) {
  return std::string("<trt:GetVideoSourceConfigurationResponse") + kMedia + ">" + configurationXml +
         "</trt:GetVideoSourceConfigurationResponse>";
}

std::string SetNetworkInterfaces(bool rebootNeeded) {
  return std::string("<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>") + (rebootNeeded ? "true" : "false") +
         "</tds:RebootNeeded></tds:SetNetworkInterfacesResponse>";
}

std::string SystemReboot(const std::string& message) {
  // "-" selects a response with no Message element. Any other text, even an empty one, gets a
  // Message.
  if (message == "-") return "<tds:SystemRebootResponse/>";
  return "<tds:SystemRebootResponse><tds:Message>" + message + "</tds:Message></tds:SystemRebootResponse>";
}

std::string XsDateTime(const boost::posix_time::ptime& time) {
  // Boost's ISO extended form carries no zone, so "Z" is appended.
  return boost::posix_time::to_iso_extended_string(time) + "Z";
}

std::string Subscription(const std::string& address, const std::string& currentTime,
                         const std::string& terminationTime) {
  std::string reference;
  // With an empty address, the response has no SubscriptionReference and so offers no address to
  // pull from.
  if (!address.empty()) {
    reference = "<tev:SubscriptionReference><wsa:Address>" + address + "</wsa:Address><wsa:ReferenceParameters>" +
                kReferenceParameter + "</wsa:ReferenceParameters></tev:SubscriptionReference>";
  }
  return std::string("<tev:CreatePullPointSubscriptionResponse") + kEvents + ">" + reference +
         Times(currentTime, terminationTime) + "</tev:CreatePullPointSubscriptionResponse>";
}

std::string PullMessages(const std::string& currentTime, const std::string& terminationTime,
                         const std::vector<std::string>& messages) {
  // Unlike Subscription and Renew, both time elements are always written, even when empty.
  std::string xml = std::string("<tev:PullMessagesResponse") + kEvents + ">" + "<tev:CurrentTime>" + currentTime +
                    "</tev:CurrentTime><tev:TerminationTime>" + terminationTime + "</tev:TerminationTime>";
  for (const auto& message : messages) xml += message;
  return xml + "</tev:PullMessagesResponse>";
}

std::string Renew(const std::string& currentTime, const std::string& terminationTime) {
  return std::string("<wsnt:RenewResponse") + kEvents + ">" + Times(currentTime, terminationTime) +
         "</wsnt:RenewResponse>";
}

std::string MotionMessage(const std::string& utcTime, bool state) {
  return "<wsnt:NotificationMessage><wsnt:Topic Dialect=\"http://www.onvif.org/ver10/tev/topicExpression/"
         "ConcreteSet\">tns1:VideoSource/MotionAlarm</wsnt:Topic><wsnt:Message><tt:Message UtcTime=\"" +
         utcTime +
         "\" PropertyOperation=\"Changed\"><tt:Source><tt:SimpleItem Name=\"Source\" Value=\"VideoSource_1\"/>"
         "</tt:Source><tt:Data><tt:SimpleItem Name=\"State\" Value=\"" +
         (state ? "true" : "false") + "\"/></tt:Data></tt:Message></wsnt:Message></wsnt:NotificationMessage>";
}

}  // namespace camera_reply

void AnswerAsSampleCamera(CameraScript& script, const std::string& subscriptionAddress,
                          std::chrono::milliseconds clockBehind, std::chrono::milliseconds pullWait) {
  using namespace camera_reply;
  namespace pt = boost::posix_time;
  // Computed per request, so the reported time follows the local clock, offset by clockBehind.
  script.On("GetSystemDateAndTime", [clockBehind](const CameraRequest&) {
    return FakeCamera::Soap(SystemDateAndTime(UtcDateTime(CameraClock(clockBehind))));
  });
  script.On("GetNetworkInterfaces", FakeCamera::Soap(NetworkInterfaces({"eth0"})));
  script.On("GetProfiles", FakeCamera::Soap(Profiles({"Profile_1", "Profile_2"})));
  script.On("GetVideoSources", FakeCamera::Soap(VideoSources({"VideoSource_1"})));
  script.On("GetVideoSourceConfiguration", [](const CameraRequest& request) {
    // A plain substring test on the raw body. Only a body containing an element whose whole text
    // is VideoSourceConfig_1 gets the configuration; anything else gets a fault.
    if (request.body.find(">VideoSourceConfig_1<") == std::string::npos) {
      return FakeCamera::Fault12("No such configuration");
    }
    return FakeCamera::Soap(VideoSourceConfiguration(
        "<trt:Configuration token=\"VideoSourceConfig_1\"><tt:Name>Main camera</tt:Name><tt:UseCount>2</tt:UseCount>"
        "<tt:SourceToken>VideoSource_1</tt:SourceToken><tt:Bounds x=\"0\" y=\"0\" width=\"1920\" height=\"1080\"/>"
        "<tt:Extension><tt:Rotate><tt:Mode>OFF</tt:Mode></tt:Rotate></tt:Extension></trt:Configuration>"));
  });
  script.On("SetNetworkInterfaces", FakeCamera::Soap(SetNetworkInterfaces(false)));
  script.On("SystemReboot", FakeCamera::Soap(SystemReboot("Rebooting in 30 seconds")));
  script.On("CreatePullPointSubscription", [subscriptionAddress, clockBehind](const CameraRequest&) {
    const auto now = CameraClock(clockBehind);
    // Termination is 60 s after the camera clock's current time, while Renew below grants 10 s.
    return FakeCamera::Soap(Subscription(subscriptionAddress, XsDateTime(now), XsDateTime(now + pt::seconds(60))));
  });
  script.On("Renew", [clockBehind](const CameraRequest&) {
    const auto now = CameraClock(clockBehind);
    return FakeCamera::Soap(Renew(XsDateTime(now), XsDateTime(now + pt::seconds(10))));
  });
  // Shared by every copy of the responder, so that successive pulls see the flipped state.
  auto state = std::make_shared<std::atomic<bool>>(false);
  script.On("PullMessages", [clockBehind, pullWait, state](const CameraRequest&) {
    // Every pull sleeps the full pullWait before answering, which Answer runs outside the script's
    // lock.
    std::this_thread::sleep_for(pullWait);
    const auto now = CameraClock(clockBehind);
    // exchange stores the negation of the current value and returns the old one, which is negated
    // again for the message. Starting from false, pulls report true, then false, then true.
    const std::string message = MotionMessage(XsDateTime(now), !state->exchange(!*state));
    return FakeCamera::Soap(PullMessages(XsDateTime(now), XsDateTime(now + pt::seconds(60)), {message}));
  });
}

}  // namespace testing_support
