#pragma once
// The media client tests' fixture: a fake camera that answers every operation with its response
// element (the payload children of its row, see ReplyChildren), a client bound to it, and the
// helpers shared by the test units. Test thread only.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "onvif/media/media_client_class.hpp"
#include "onvif/media/tests/media_reply_children.hpp"
#include "onvif/tests/test_client.hpp"
#include "testing/fake_camera.hpp"

namespace onvif::media {

inline constexpr const char* kTrt = "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"";

// The operation name in a request body: the element after "<s:Body><media:".
std::string OperationOf(const std::string& body);

// Defined in media_client_test.cpp.
StreamSetup RtspUnicast();

class MediaClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(camera_.Start(), "");
    camera_.SetHandler([](const testing_support::CameraRequest& request) { return Reply(request); });
  }
  void TearDown() override { client_->Destroy(); }

  // The reply of the operation in `request`: its response element with the payload children of
  // its table row, or an empty body for an unknown request.
  static testing_support::CameraReply Reply(const testing_support::CameraRequest& request) {
    const std::string operation = OperationOf(request.body);
    if (const char* children = ReplyChildren(operation)) {
      return testing_support::FakeCamera::Soap("<trt:" + operation + "Response " + kTrt + ">" + children +
                                               "</trt:" + operation + "Response>");
    }
    return testing_support::FakeCamera::Soap("");
  }

  void InitClient(const std::string& user = "") {
    ASSERT_EQ(client_->Init(std::nullopt, sock::ProxyParams(), camera_.Url("/onvif/media_service"), user, "secret", 0,
                            false, false),
              0);
  }

  // Runs Update on this thread until `ready` holds or 10 s pass.
  bool Pump(const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready()) {
      if (std::chrono::steady_clock::now() > end) return false;
      client_->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  template <class R>
  R Await(std::future<R>& future) {
    EXPECT_TRUE(Pump([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return future.get();
  }

  testing_support::FakeCamera camera_;
  std::shared_ptr<MediaClient> client_ = std::make_shared<MediaClient>(onvif_test::NewMutex());
};

}  // namespace onvif::media
