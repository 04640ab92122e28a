// OperationSignal on its own, over a minimal service client: delivery on an executor, the connection
// handle, late posted deliveries, teardown order, and many requests from several threads while
// replies arrive and the client is torn down (run under ASan/UBSan: nothing lost, nothing twice).
#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "onvif/client_thread.hpp"
#include "onvif/operation_signal_impl.hpp"
#include "onvif/operation_table.hpp"
#include "onvif/tests/echo_client.hpp"
#include "onvif/tests/test_client.hpp"
#include "testing/fake_camera.hpp"

namespace onvif_test {
namespace {

using testing_support::FakeCamera;

class SignalTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(camera_.Start(), ""); }
  FakeCamera camera_;
};

TEST_F(SignalTest, WithAnExecutorTheCallbackRunsThereAfterSignalReturned) {
  boost::asio::io_context io;
  auto guard = boost::asio::make_work_guard(io);
  auto client = std::make_shared<EchoClient>(NewMutex(), io.get_executor());
  ASSERT_EQ(client->Init(std::nullopt, {}, camera_.Url(), "", "", 0, false, false), 0);
  camera_.QueueReply(Echo("one"));
  std::promise<std::pair<std::thread::id, std::string>> called;
  onvif::Connection connection =
      client->signal().CreateCallback(client->address(), "<s:Body/>", [&](const EchoResponse& r) {
        called.set_value({std::this_thread::get_id(), r.Echo.value_or("-")});
      });
  std::thread runner([&io] { io.run(); });
  auto result = called.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto [thread, echo] = result.get();
  EXPECT_EQ(thread, runner.get_id());
  EXPECT_EQ(echo, "one");
  EXPECT_FALSE(connection.IsConnected());
  guard.reset();
  io.stop();
  runner.join();
  client->Destroy();
}

TEST_F(SignalTest, DisconnectedCallbackIsSkippedAndItsEntryRemoved) {
  onvif::ClientThread<EchoClient> thread(NewMutex());
  ASSERT_EQ(thread.Init(std::nullopt, {}, camera_.Url(), "", ""), 0);
  std::atomic<int> calls{0};
  camera_.SetHandler([](const auto&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Echo("late");
  });
  onvif::Connection connection =
      thread.client_->signal().CreateCallback(camera_.Url(), "<s:Body/>", [&](const EchoResponse&) { ++calls; });
  ASSERT_TRUE(connection.IsConnected());
  connection.Disconnect();
  // A second request on the same signal shows when the first reply has certainly been handled.
  auto after = thread.client_->signal().CreateFuture(camera_.Url(), "<s:Body/>");
  ASSERT_EQ(after.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  for (int i = 0; i < 1000 && thread.client_->signal().PendingCallbacks() != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(thread.client_->signal().PendingCallbacks(), 0u);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(connection.Expired());
  EXPECT_EQ(thread.client_->signal().CreateCallback(camera_.Url(), "<s:Body/>", nullptr).Expired(), true);
}

// A callback that throws on the thread that delivers (no executor) is reported on standard error,
// as on an executor, and the client goes on delivering.
TEST_F(SignalTest, ThrowingCallbackWithoutAnExecutorIsReported) {
  camera_.SetHandler([](const auto&) { return Echo("one"); });
  auto client = std::make_shared<EchoClient>(NewMutex());
  ASSERT_EQ(client->Init(std::nullopt, {}, camera_.Url(), "", "", 0, false, false), 0);
  int calls = 0;
  client->signal().CreateCallback(client->address(), "<s:Body/>", [&calls](const EchoResponse&) {
    ++calls;
    throw std::runtime_error("boom");
  });
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 1000 && calls == 0; ++i) {
    client->Update();
    client->Wait(std::chrono::milliseconds(10));
  }
  auto after = client->signal().CreateFuture(client->address(), "<s:Body/>");
  for (int i = 0; i < 1000 && after.wait_for(std::chrono::seconds(0)) != std::future_status::ready; ++i) {
    client->Update();
    client->Wait(std::chrono::milliseconds(10));
  }
  const std::string reported = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(calls, 1);
  EXPECT_NE(reported.find("onvif::OperationSignal: callback threw: boom"), std::string::npos) << reported;
  ASSERT_EQ(after.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(after.get().Echo.value_or("-"), "one");
  client->Destroy();
}

// The posted delivery carries the response, and the response its client: a delivery still queued
// when the owner lets go of the client keeps the client alive and runs once.
TEST_F(SignalTest, PostedDeliveryOutlivesTheOwnersReferenceAndRunsOnce) {
  boost::asio::io_context io;  // not run until the owner has let go
  auto client = std::make_shared<EchoClient>(NewMutex(), io.get_executor());
  ASSERT_EQ(client->Init(std::nullopt, {}, camera_.Url(), "", "", 0, false, false), 0);
  camera_.QueueReply(Echo("x"));
  int calls = 0;
  std::weak_ptr<onvif::Client> seen;
  onvif::Connection connection =
      client->signal().CreateCallback(client->address(), "<s:Body/>", [&](const EchoResponse& r) {
        ++calls;
        seen = r.client;
      });
  for (int i = 0; i < 1000 && client->signal().PendingCallbacks() != 0; ++i) {
    client->Update();
    client->Wait(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(client->signal().PendingCallbacks(), 0u);  // delivered, that is posted
  EXPECT_EQ(calls, 0);
  client->Destroy();
  const std::weak_ptr<EchoClient> weak = client;
  client.reset();
  EXPECT_FALSE(weak.expired());
  io.run();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(connection.Expired());
}

TEST_F(SignalTest, TeardownSetsEveryFutureBeforeItCallsAnyCallback) {
  camera_.SetHandler([](const auto&) { return testing_support::CameraReply(FakeCamera::Silence()); });
  auto client = std::make_shared<EchoClient>(NewMutex());
  ASSERT_EQ(client->Init(std::nullopt, {}, camera_.Url(), "", "", 0, false, false), 0);
  std::vector<std::future<EchoResponse>> futures;
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    futures.push_back(client->signal().CreateFuture(client->address(), "<s:Body/>"));
    client->signal().CreateCallback(client->address(), "<s:Body/>", [&](const EchoResponse& r) {
      for (auto& f : futures) EXPECT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
      seen.push_back(r.message);
    });
  }
  client->Destroy();
  EXPECT_EQ(seen, std::vector<std::string>(3, "Cancelled"));
  for (auto& f : futures) EXPECT_EQ(f.get().message, "Cancelled");
  client->Destroy();  // a second teardown finds nothing
  EXPECT_EQ(seen.size(), 3u);
}

// Many requests from several threads while replies arrive and the client is torn down: every
// request ends exactly once, with its echo or with "Cancelled".
TEST_F(SignalTest, ConcurrentRequestsEachCompleteExactlyOnceThroughTeardown) {
  std::atomic<int> served{0};
  camera_.SetHandler([&served](const testing_support::CameraRequest&) {
    return ++served % 7 == 0 ? FakeCamera::Silence() : Echo("e");
  });
  for (int round = 0; round < 3; ++round) {
    auto holder = std::make_unique<onvif::ClientThread<EchoClient>>(NewMutex());
    ASSERT_EQ(holder->Init(std::nullopt, {}, camera_.Url(), "", "", 4, false, false), 0);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25;
    std::atomic<int> callbacks{0};
    std::atomic<int> twice{0};
    std::vector<std::future<EchoResponse>> futures[kThreads];
    std::vector<std::thread> senders;
    senders.reserve(static_cast<std::size_t>(kThreads));
    for (int t = 0; t < kThreads; ++t) {
      senders.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i) {
          if (i % 2) {
            futures[t].push_back(holder->client_->signal().CreateFuture(camera_.Url(), "<s:Body/>"));
          } else {
            auto once = std::make_shared<std::atomic<bool>>(false);
            holder->client_->signal().CreateCallback(camera_.Url(), "<s:Body/>", [&, once](const EchoResponse&) {
              if (once->exchange(true)) ++twice;
              ++callbacks;
            });
          }
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * round));
    for (auto& sender : senders) sender.join();
    holder.reset();  // stops the thread, then cancels what is still pending
    for (auto& list : futures) {
      for (auto& f : list) {
        ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        const EchoResponse r = f.get();
        EXPECT_TRUE(r.message.empty() || r.message == "Cancelled") << r.message;
      }
    }
    EXPECT_EQ(callbacks, kThreads * (kPerThread + 1) / 2);
    EXPECT_EQ(twice, 0);
  }
  // A connection thread of the camera may still be inside the handler, which counts in this body's
  // `served`: stop the camera before `served` goes.
  camera_.Stop();
}

}  // namespace
}  // namespace onvif_test
