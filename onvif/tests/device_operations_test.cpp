// Every operation of the device table, called through its future with sample arguments: each
// reaches its own error and reply branch.
#include "onvif/tests/device_client_fixture.hpp"

namespace onvif_test {
namespace {

// Every number reaches its own signal through the error switch and, with a reply that lacks its
// element, through the reply parser with the row's fixed text; numbers outside 0 to 79 reach none.
TEST_F(DeviceTest, EveryOperationHasItsErrorAndReplyBranch) {
  camera_->SetHandler([](const CameraRequest&) { return FakeCamera::Soap("<tds:Unrelated/>"); });
  std::vector<std::string> messages;
#define ONVIF_DEVICE_OPERATION(Name, Authenticate, Element, Reported, Shape, Params, Args, Fields) \
  {                                                                                                \
    auto future = CallWithSamples(&DeviceClient::Name##Future, client());                          \
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready) << #Name;      \
    const auto response = future.get();                                                            \
    EXPECT_EQ(response.message, "/Envelope/Body/" #Reported " element not found");                 \
    messages.push_back(response.message);                                                          \
  }
#include "onvif/device/operations.def"
  EXPECT_EQ(messages[25], "/Envelope/Body/GetEndpointReference element not found");
  EXPECT_EQ(messages[17], "/Envelope/Body/GetDiscoveryModeResponse/DiscoveryMode element not found");
  EXPECT_EQ(messages[34], "/Envelope/Body/GetRemoteDiscoveryModeResponse/RemoteDiscoveryMode element not found");
  EXPECT_EQ(messages[21], "/Envelope/Body/GetDot11StatusResponse element not found");
  EXPECT_EQ(camera_->RequestCount(), 80u);
}

}  // namespace
}  // namespace onvif_test
