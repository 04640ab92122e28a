// The device client torn down while a "Cancelled" callback on its executor issues a request.
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "onvif/device/device_client.hpp"
#include "onvif/tests/teardown_race.hpp"

namespace onvif_test {
namespace {

TEST_F(TeardownRace, DeviceCallbackIssuesARequestDuringTeardown) {
  // Start allows one request at a time, so the first request waits on the silent camera and the
  // rest queue behind it.
  auto client = Start(std::make_shared<onvif::device::DeviceClient>(io_.get_executor(), NewMutex()));
  auto* raw = client.get();
  std::promise<std::string> again;
  // Destroy cancels this first request. Its callback then issues a reboot on the executor thread,
  // which must fail at once with kSendFailed, because a request that was sent would block get() on
  // the camera that never answers.
  client->AddScopesCallback({"onvif://www.onvif.org/name/x"}, [raw, &again](const auto& response) {
    EXPECT_EQ(response.message, "Cancelled");
    again.set_value(raw->SystemRebootFuture().get().message);
  });
  std::vector<std::future<onvif::device::SystemRebootResponse>> queued;
  queued.reserve(static_cast<std::size_t>(kQueued));
  // These queue behind the first request; each one must end with "Cancelled".
  for (int i = 0; i < kQueued; ++i) queued.push_back(client->SystemRebootFuture());
  DestroyAndCheck(*client, again.get_future(), queued);
  // A request issued after Destroy fails at once instead of queuing.
  EXPECT_EQ(client->SystemRebootFuture().get().message, kSendFailed);
}

}  // namespace
}  // namespace onvif_test
