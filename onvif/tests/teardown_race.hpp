#pragma once
// The fixture of the teardown races: a service client torn down while its "Cancelled" callbacks run
// elsewhere and issue new requests on the same client, and while other threads keep issuing
// requests. Every request ends exactly once, those issued during or after the teardown fail at once,
// and nothing touches freed signals (the sanitizers watch the memory and the locks).
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "onvif/tests/test_client.hpp"
#include "testing/fake_camera.hpp"

namespace onvif_test {

inline constexpr int kQueued = 3000;
inline constexpr const char* kSendFailed = "Client::SendCommand() failed";

// A camera that never answers, and an executor served by two threads.
class TeardownRace : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_.SetHandler([](const testing_support::CameraRequest&) { return testing_support::FakeCamera::Silence(); });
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

  testing_support::FakeCamera camera_;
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

}  // namespace onvif_test
