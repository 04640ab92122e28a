// A second Init without Destroy, on each service client: nothing of the first Init is sent or kept
// (the camera counts the requests, LeakSanitizer the memory), and requests issued while it runs, by
// a "Cancelled" callback or by another thread, each end exactly once; another thread may ask for
// the signal holder meanwhile.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "onvif/device/device_client.hpp"
#include "onvif/event/event_client.hpp"
#include "onvif/media/media_client.hpp"
#include "onvif/tests/test_client.hpp"
#include "testing/fake_camera.hpp"

namespace onvif_test {
namespace {

using testing_support::CameraReply;
using testing_support::CameraRequest;
using testing_support::FakeCamera;

// Per client: how it is made (with the executor where it takes one) and one operation without
// arguments in the future and callback styles.
template <class C>
struct Service;

template <>
struct Service<onvif::device::DeviceClient> {
  static auto Make(const boost::asio::any_io_executor& executor) {
    return std::make_shared<onvif::device::DeviceClient>(executor, NewMutex());
  }
  static auto Issue(onvif::device::DeviceClient& client) { return client.GetHostnameFuture(); }
  template <class F>
  static void IssueCallback(onvif::device::DeviceClient& client, F callback) {
    client.GetHostnameCallback(std::move(callback));
  }
};

template <>
struct Service<onvif::event::EventClient> {
  // The event client has no executor: its callbacks run on the thread that completes them.
  static auto Make(const boost::asio::any_io_executor&) {
    return std::make_shared<onvif::event::EventClient>(NewMutex());
  }
  static auto Issue(onvif::event::EventClient& client) { return client.GetServiceCapabilitiesFuture(); }
  template <class F>
  static void IssueCallback(onvif::event::EventClient& client, F callback) {
    client.GetServiceCapabilitiesCallback(std::move(callback));
  }
};

template <>
struct Service<onvif::media::MediaClient> {
  static auto Make(const boost::asio::any_io_executor& executor) {
    return std::make_shared<onvif::media::MediaClient>(executor, NewMutex());
  }
  static auto Issue(onvif::media::MediaClient& client) { return client.GetProfilesFuture(); }
  template <class F>
  static void IssueCallback(onvif::media::MediaClient& client, F callback) {
    client.GetProfilesCallback(std::move(callback));
  }
};

constexpr const char* kSendFailed = "Client::SendCommand() failed";

// The camera never answers requests to "/old" and answers every other one with an empty body.
template <class C>
class ReInit : public ::testing::Test {
 protected:
  using S = Service<C>;

  void SetUp() override {
    camera_.SetHandler([](const CameraRequest& request) {
      return request.target == "/old" ? FakeCamera::Silence() : FakeCamera::Soap("");
    });
    ASSERT_EQ(camera_.Start(), "");
  }
  void TearDown() override { camera_.Stop(); }

  // One request at a time: the others wait in the client's queue.
  int Start(C& client, const std::string& path) {
    return client.Init(std::nullopt, sock::ProxyParams(), camera_.Url(path), "", "", 1, false, false);
  }

  // Runs the client's Update until `done` holds or ten seconds passed.
  template <class Done>
  static bool Pump(C& client, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      client.Update();
      client.Wait(std::chrono::milliseconds(5));
    }
    return true;
  }

  template <class Future>
  static bool Ready(const Future& future) {
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  FakeCamera camera_;
};

using Clients = ::testing::Types<onvif::device::DeviceClient, onvif::event::EventClient, onvif::media::MediaClient>;
TYPED_TEST_SUITE(ReInit, Clients);

TYPED_TEST(ReInit, SendsNothingOfTheFirstAndLeaksNothing) {
  using S = typename TestFixture::S;
  // Without an executor: the client is driven by this thread alone.
  auto client = std::make_shared<TypeParam>(NewMutex());
  ASSERT_EQ(this->Start(*client, "/old"), 0);
  std::vector<decltype(S::Issue(*client))> old;
  old.reserve(3);
  for (int i = 0; i < 3; ++i) old.push_back(S::Issue(*client));
  ASSERT_TRUE(this->Pump(*client, [&] { return this->camera_.RequestCount() == 1; }));

  ASSERT_EQ(this->Start(*client, "/new"), 0);
  for (auto& future : old) {
    ASSERT_TRUE(this->Ready(future));
    EXPECT_EQ(future.get().message, "Cancelled");
  }
  // With one request at a time, the second new one would wait behind anything left queued.
  auto first = S::Issue(*client);
  auto second = S::Issue(*client);
  EXPECT_TRUE(this->Pump(*client, [&] { return this->Ready(first) && this->Ready(second); }));
  std::vector<std::string> targets;
  for (const CameraRequest& request : this->camera_.Requests()) targets.push_back(request.target);
  EXPECT_EQ(targets, (std::vector<std::string>{"/old", "/new", "/new"}));
  client->Destroy();
  for (auto* future : {&first, &second}) EXPECT_NE(future->get().message, "Cancelled");
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the first Init left memory behind";
#endif
}

// The first Init's "Cancelled" callback issues a request while the second Init runs (on an executor
// thread, or inside Init for the event client), and another thread keeps issuing requests.
TYPED_TEST(ReInit, RequestsIssuedMeanwhileEndOnce) {
  using S = typename TestFixture::S;
  using Future = decltype(S::Issue(std::declval<TypeParam&>()));
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread runners[2];
  for (auto& runner : runners) runner = std::thread([&io] { io.run(); });

  auto client = S::Make(io.get_executor());
  auto* raw = client.get();
  ASSERT_EQ(this->Start(*client, "/old"), 0);
  std::promise<Future> again;
  S::IssueCallback(*client, [raw, &again](const auto& response) {
    EXPECT_EQ(response.message, "Cancelled");
    again.set_value(S::Issue(*raw));
  });
  std::atomic<bool> stop{false};
  std::vector<Future> issued;
  std::thread issuer([&] {
    while (!stop) issued.push_back(S::Issue(*raw));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(this->Start(*client, "/old"), 0);
  stop = true;
  issuer.join();
  std::future<Future> again_issued = again.get_future();
  ASSERT_EQ(again_issued.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  Future late = again_issued.get();

  client->Destroy();
  const std::string message = late.get().message;
  EXPECT_TRUE(message == "Cancelled" || message == kSendFailed) << message;
  for (auto& future : issued) {
    const std::string text = future.get().message;
    EXPECT_TRUE(text == "Cancelled" || text == kSendFailed) << text;
  }
  work.reset();
  for (auto& runner : runners) runner.join();
}

// A probe on another thread may ask for the signal holder while Init and Destroy swap it (the
// thread sanitizer reports a read outside the client mutex).
TYPED_TEST(ReInit, SignalsMayBeAskedForFromAnotherThread) {
  auto client = std::make_shared<TypeParam>(NewMutex());
  std::atomic<bool> stop{false};
  std::thread probe([&] {
    do {
      (void)client->signals();
    } while (!stop);
  });
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(this->Start(*client, "/new"), 0);
    client->Destroy();
  }
  stop = true;
  probe.join();
  EXPECT_EQ(client->signals(), nullptr);
}

}  // namespace
}  // namespace onvif_test
