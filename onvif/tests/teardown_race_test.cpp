// Tearing a service client down while its "Cancelled" callbacks run elsewhere and issue new requests
// on the same client, and while other threads keep issuing requests: every request ends exactly once,
// those issued during or after the teardown fail at once, and nothing touches freed signals (the
// sanitizers watch the memory and the locks).
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "onvif/device/device_client.hpp"
#include "onvif/event/event_client.hpp"
#include "onvif/media/media_client.hpp"
#include "onvif/tests/test_client.hpp"
#include "testing/fake_camera.hpp"

namespace onvif_test {
namespace {

using testing_support::CameraRequest;
using testing_support::FakeCamera;

constexpr int kQueued = 3000;
constexpr const char* kSendFailed = "Client::SendCommand() failed";

// A camera that never answers, and an executor served by two threads.
class TeardownRace : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_.SetHandler([](const CameraRequest&) { return FakeCamera::Silence(); });
    ASSERT_EQ(camera_.Start(), "");
    for (auto& runner : runners_) runner = std::thread([this] { io_.run(); });
  }
  void TearDown() override {
    work_.reset();
    for (auto& runner : runners_) runner.join();
    camera_.Stop();
  }
  template <class ClientType>
  std::shared_ptr<ClientType> Start(std::shared_ptr<ClientType> client) {
    // One request at a time: the rest wait in the client's queue.
    EXPECT_EQ(client->Init(std::nullopt, sock::ProxyParams(), camera_.Url(), "", "", 1, false, false), 0);
    return client;
  }

  FakeCamera camera_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  std::thread runners_[2];
};

// Destroys the client while `again` (the outcome of the request the first "Cancelled" callback
// issued) may still be on its way, then checks every outcome.
template <class Client, class Response>
void DestroyAndCheck(Client& client, std::future<std::string> again, std::vector<std::future<Response>>& queued) {
  client.Destroy();
  ASSERT_EQ(again.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(again.get(), kSendFailed);
  for (auto& future : queued) EXPECT_EQ(future.get().message, "Cancelled");
}

TEST_F(TeardownRace, DeviceCallbackIssuesARequestDuringTeardown) {
  auto client = Start(std::make_shared<onvif::device::DeviceClient>(io_.get_executor(), NewMutex()));
  auto* raw = client.get();
  std::promise<std::string> again;
  client->AddScopesCallback({"onvif://www.onvif.org/name/x"}, [raw, &again](const auto& response) {
    EXPECT_EQ(response.message, "Cancelled");
    again.set_value(raw->SystemRebootFuture().get().message);
  });
  std::vector<std::future<onvif::device::SystemRebootResponse>> queued;
  for (int i = 0; i < kQueued; ++i) queued.push_back(client->SystemRebootFuture());
  DestroyAndCheck(*client, again.get_future(), queued);
  EXPECT_EQ(client->SystemRebootFuture().get().message, kSendFailed);
}

TEST_F(TeardownRace, MediaCallbackIssuesARequestDuringTeardown) {
  auto client = Start(std::make_shared<onvif::media::MediaClient>(io_.get_executor(), NewMutex()));
  auto* raw = client.get();
  std::promise<std::string> again;
  client->GetProfilesCallback([raw, &again](const auto& response) {
    EXPECT_EQ(response.message, "Cancelled");
    again.set_value(raw->GetVideoSourcesFuture().get().message);
  });
  std::vector<std::future<onvif::media::GetVideoSourcesResponse>> queued;
  for (int i = 0; i < kQueued; ++i) queued.push_back(client->GetVideoSourcesFuture());
  DestroyAndCheck(*client, again.get_future(), queued);
  EXPECT_EQ(client->GetVideoSourcesFuture().get().message, kSendFailed);
}

// With an executor, a reply's callback is posted to it: it runs on an executor thread, not on the
// caller's, and a teardown's "Cancelled" takes the same way.
TEST_F(TeardownRace, MediaCallbacksArePostedToTheExecutor) {
  camera_.SetHandler([](const CameraRequest& request) {
    if (request.body.find("GetProfiles") == std::string::npos) return FakeCamera::Silence();
    return FakeCamera::Soap(
        "<trt:GetProfilesResponse xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\">"
        "<trt:Profiles token=\"p1\"/></trt:GetProfilesResponse>");
  });
  auto client = Start(std::make_shared<onvif::media::MediaClient>(io_.get_executor(), NewMutex()));
  const auto caller = std::this_thread::get_id();
  std::promise<std::pair<std::string, std::thread::id>> answered;
  client->GetProfilesCallback([&answered](const auto& response) {
    answered.set_value({response.profiles_.empty() ? "" : *response.profiles_[0].token, std::this_thread::get_id()});
  });
  auto outcome = answered.get_future();
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto [token, thread] = outcome.get();
  EXPECT_EQ(token, "p1");
  EXPECT_NE(thread, caller);

  std::promise<std::pair<std::string, std::thread::id>> cancelled;
  client->GetVideoSourcesCallback([&cancelled](const auto& response) {
    cancelled.set_value({response.message, std::this_thread::get_id()});
  });
  ASSERT_TRUE(camera_.WaitForRequests(2, std::chrono::seconds(10)));
  client->Destroy();
  auto ended = cancelled.get_future();
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto [message, where] = ended.get();
  EXPECT_EQ(message, "Cancelled");
  EXPECT_NE(where, caller);
}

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
