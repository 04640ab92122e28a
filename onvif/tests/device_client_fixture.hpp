/*
 * Builds the fixture for the device client tests: a fake camera that requires the user "admin"
 * with password "secret", and a client thread logged in to it with the same credentials. SetUp
 * starts the camera first, because the thread's Init is given the camera's URL and so needs it
 * running. Tests reach the client through client(), which hands out the thread's own client
 * object.
 */
#pragma once
// The device client tests' fixture: a fake camera with a user and a client thread logged in to it.
#include <memory>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "onvif/client_thread.hpp"
#include "onvif/device/device_client.hpp"
#include "onvif/tests/device_samples.hpp"
#include "onvif/tests/service_test.hpp"
#include "testing/fake_camera.hpp"

namespace onvif_test {

using onvif::device::DeviceClient;
using onvif::device::DeviceOperation;
using ::testing::HasSubstr;
using testing_support::CameraReply;
using testing_support::CameraRequest;
using testing_support::FakeCamera;
using testing_support::WsseCheck;

constexpr const char* kDeviceNamespace = "http://www.onvif.org/ver10/device/wsdl/";

class DeviceTest : public ::testing::Test {
 protected:
  // The Start and Init calls are wrapped in ASSERT_EQ so a camera that fails to start (non-empty
  // text) or a client that fails to initialise (non-zero result) stops the test before its body
  // runs.
  void SetUp() override {
    FakeCamera::Options options;
    options.username = "admin";
    options.password = "secret";
    camera_ = std::make_unique<FakeCamera>(options);
    ASSERT_EQ(camera_->Start(), "");
    ASSERT_EQ(thread_.Init(std::nullopt, sock::ProxyParams(), camera_->Url(), "admin", "secret"), 0);
  }
  // A raw pointer into the thread's client_. It stays owned by thread_ and is valid only while
  // thread_ lives.
  DeviceClient* client() { return thread_.client_.get(); }

  std::unique_ptr<FakeCamera> camera_;
  // Declared after camera_, so it is destroyed first and the client is torn down before the camera
  // it talks to goes away.
  onvif::ClientThread<DeviceClient> thread_{NewMutex()};
};

}  // namespace onvif_test
