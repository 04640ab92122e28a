// The media client with an executor: callbacks posted to it, and a teardown while a "Cancelled"
// callback there issues a request.
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "onvif/media/media_client.hpp"
#include "onvif/tests/teardown_race.hpp"

namespace onvif_test {
namespace {

using testing_support::CameraRequest;
using testing_support::FakeCamera;

// A GetProfiles callback that gets "Cancelled" during teardown issues a GetVideoSources future
// from inside the callback and blocks on it there. Its message goes out through `again`, so
// DestroyAndCheck can check what that nested request ended with, next to the kQueued futures
// queued before teardown.
TEST_F(TeardownRace, MediaCallbackIssuesARequestDuringTeardown) {
  auto client = Start(std::make_shared<onvif::media::MediaClient>(io_.get_executor(), NewMutex()));
  // A raw pointer, so the callback's capture adds no owner of the client.
  auto* raw = client.get();
  std::promise<std::string> again;
  client->GetProfilesCallback([raw, &again](const auto& response) {
    EXPECT_EQ(response.message, "Cancelled");
    again.set_value(raw->GetVideoSourcesFuture().get().message);
  });
  std::vector<std::future<onvif::media::GetVideoSourcesResponse>> queued;
  queued.reserve(static_cast<std::size_t>(kQueued));
  for (int i = 0; i < kQueued; ++i) queued.push_back(client->GetVideoSourcesFuture());
  DestroyAndCheck(*client, again.get_future(), queued);
  // Once torn down, a new request is not sent. Its future is expected ready at once with
  // kSendFailed.
  EXPECT_EQ(client->GetVideoSourcesFuture().get().message, kSendFailed);
}

// With an executor, a reply's callback is posted to it: it runs on an executor thread, not on the
// caller's, and a teardown's "Cancelled" takes the same way.
TEST_F(TeardownRace, MediaCallbacksArePostedToTheExecutor) {
  // Only GetProfiles is answered. Every other request gets Silence, so the later GetVideoSources
  // stays in flight until Destroy ends it.
  camera_.SetHandler([](const CameraRequest& request) {
    if (request.body.find("GetProfiles") == std::string::npos) return FakeCamera::Silence();
    return FakeCamera::Soap(
        "<trt:GetProfilesResponse xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\">"
        "<trt:Profiles token=\"p1\"/></trt:GetProfilesResponse>");
  });
  auto client = Start(std::make_shared<onvif::media::MediaClient>(io_.get_executor(), NewMutex()));
  // The test thread's id, so each delivery can be shown to run elsewhere.
  const auto caller = std::this_thread::get_id();
  std::promise<std::pair<std::string, std::thread::id>> answered;
  client->GetProfilesCallback([&answered](const auto& response) {
    // An empty string stands for a reply without profiles, which fails the token check below
    // instead of indexing an empty list.
    answered.set_value({response.profiles_.empty() ? "" : *response.profiles_[0].token, std::this_thread::get_id()});
  });
  auto outcome = answered.get_future();
  // A bounded wait, so a delivery that never comes fails the test instead of hanging it.
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto [token, thread] = outcome.get();
  EXPECT_EQ(token, "p1");
  EXPECT_NE(thread, caller);

  std::promise<std::pair<std::string, std::thread::id>> cancelled;
  client->GetVideoSourcesCallback([&cancelled](const auto& response) {
    cancelled.set_value({response.message, std::this_thread::get_id()});
  });
  // Waits for both requests to reach the camera, so Destroy finds GetVideoSources pending and must
  // end it itself with "Cancelled".
  ASSERT_TRUE(camera_.WaitForRequests(2, std::chrono::seconds(10)));
  client->Destroy();
  auto ended = cancelled.get_future();
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto [message, where] = ended.get();
  EXPECT_EQ(message, "Cancelled");
  EXPECT_NE(where, caller);
}

}  // namespace
}  // namespace onvif_test
