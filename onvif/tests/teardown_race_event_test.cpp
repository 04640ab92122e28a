// The event client torn down while its "Cancelled" callback and another thread issue requests.
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "onvif/event/event_client.hpp"
#include "onvif/tests/teardown_race.hpp"

namespace onvif_test {
namespace {

// The event client has no executor: its "Cancelled" callbacks run inside Destroy, while another
// thread keeps issuing requests.
TEST_F(TeardownRace, EventRequestsFromAnotherThreadDuringTeardown) {
  auto client = Start(std::make_shared<onvif::event::EventClient>(NewMutex()));
  auto* raw = client.get();
  std::promise<std::string> again;
  client->CreatePullPointSubscriptionCallback(std::nullopt, std::nullopt, std::nullopt,
                                              [raw, &again](const auto& response) {
                                                EXPECT_EQ(response.message, "Cancelled");
                                                again.set_value(raw->GetServiceCapabilitiesFuture().get().message);
                                              });
  std::vector<std::future<onvif::event::GetServiceCapabilitiesResponse>> queued;
  queued.reserve(static_cast<std::size_t>(kQueued));
  for (int i = 0; i < kQueued; ++i) queued.push_back(client->GetServiceCapabilitiesFuture());
  std::atomic<bool> stop{false};
  std::thread issuer([&] {
    while (!stop) {
      const std::string message = raw->GetEventPropertiesFuture().get().message;
      if (message == kSendFailed) break;
      EXPECT_EQ(message, "Cancelled");
    }
  });
  DestroyAndCheck(*client, again.get_future(), queued);
  stop = true;
  issuer.join();
}

}  // namespace
}  // namespace onvif_test
