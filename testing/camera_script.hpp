#pragma once
// Canned answers of a fake ONVIF camera by operation: the request's SOAP body names the operation
// (its first element's local name), and each operation has a standing answer plus optional one-time
// answers used first. Also the reply bodies of the operations camprobe uses. The script is shared by
// the camera's connection threads and the test; every member is thread-safe.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "testing/fake_camera.hpp"

namespace testing_support {

// Local name of the first element inside the SOAP Body of a request, "" when there is none.
std::string BodyOperation(const CameraRequest& request);

class CameraScript {
 public:
  using Responder = std::function<CameraReply(const CameraRequest&)>;

  // With a user name, every operation but GetSystemDateAndTime must carry a valid WS-Security token
  // (the Created time checked against the camera's clock) or is refused with "Sender not
  // Authorized"; GetSystemDateAndTime is answered without one.
  explicit CameraScript(std::string username = {});

  void On(const std::string& operation, Responder responder);
  void On(const std::string& operation, CameraReply reply);
  // Answers the next request of `operation` once, before its standing answer.
  void Then(const std::string& operation, CameraReply reply);

  // Routes the camera's requests here. The script must outlive the camera's use of it.
  void Attach(FakeCamera& camera);
  CameraReply Answer(const CameraRequest& request);

  // The operation names received so far, in order, and when each arrived.
  std::vector<std::string> Operations() const;
  std::vector<std::chrono::steady_clock::time_point> Arrivals(const std::string& operation) const;
  int Count(const std::string& operation) const;

 private:
  mutable std::mutex mutex_;
  std::string username_;
  std::map<std::string, Responder> standing_;
  std::map<std::string, std::deque<CameraReply>> once_;
  std::vector<std::string> received_;
  std::vector<std::chrono::steady_clock::time_point> arrivals_;
};

// Reply bodies (the element inside env:Body), with their namespaces declared where the fake camera's
// envelope does not.
namespace camera_reply {

// The camera's clock: the local clock minus `behind`, in whole seconds.
boost::posix_time::ptime CameraClock(std::chrono::milliseconds behind = {});
// tt:UTCDateTime with every field of `utc`.
std::string UtcDateTime(const boost::posix_time::ptime& utc);
// GetSystemDateAndTimeResponse holding `dateTimeFields` (for example UtcDateTime(...)) inside
// tds:SystemDateAndTime.
std::string SystemDateAndTime(const std::string& dateTimeFields);
// A GetNetworkInterfacesResponse, GetProfilesResponse or GetVideoSourcesResponse with one item per
// token; an empty token gives an item without the token attribute.
std::string NetworkInterfaces(const std::vector<std::string>& tokens);
std::string Profiles(const std::vector<std::string>& tokens);
std::string VideoSources(const std::vector<std::string>& tokens);
// GetVideoSourceConfigurationResponse around `configurationXml` (a trt:Configuration element or "").
std::string VideoSourceConfiguration(const std::string& configurationXml);
std::string SetNetworkInterfaces(bool rebootNeeded);
// SystemRebootResponse, with tds:Message when `message` is not "-".
std::string SystemReboot(const std::string& message);

// The xs:dateTime text of `time` ("2024-03-05T07:03:09Z").
std::string XsDateTime(const boost::posix_time::ptime& time);
// CreatePullPointSubscriptionResponse: the subscription address with one reference parameter (no
// SubscriptionReference when the address is empty), and the times when not empty.
std::string Subscription(const std::string& address, const std::string& currentTime,
                         const std::string& terminationTime);
inline constexpr const char* kReferenceParameter =
    "<dom0:SubscriptionId xmlns:dom0=\"urn:fakecam\">17</dom0:SubscriptionId>";
// PullMessagesResponse with the times and the notification messages (whole wsnt:NotificationMessage
// elements).
std::string PullMessages(const std::string& currentTime, const std::string& terminationTime,
                         const std::vector<std::string>& messages);
std::string Renew(const std::string& currentTime, const std::string& terminationTime);
// A wsnt:NotificationMessage of a motion alarm of VideoSource_1 at `utcTime` with the given state.
std::string MotionMessage(const std::string& utcTime, bool state);

}  // namespace camera_reply

// Standing answers of a small camera for every operation camprobe uses: its clock `clockBehind` the
// local one, interface eth0, profiles Profile_1 and Profile_2, video source VideoSource_1 with the
// configuration VideoSourceConfig_1 (any other token is refused), DHCP switching, a reboot message,
// and events: a subscription at `subscriptionAddress` granted for 60 s, renewals for 10 s, and pulls
// that wait up to `pullWait` and then report one motion alarm, its state alternating.
void AnswerAsSampleCamera(CameraScript& script, const std::string& subscriptionAddress,
                          std::chrono::milliseconds clockBehind = {},
                          std::chrono::milliseconds pullWait = std::chrono::milliseconds(1000));

namespace camera_reply {}  // namespace camera_reply
}  // namespace testing_support
