// The ONVIF client core through real proxies on loopback: squid as an HTTP CONNECT proxy with Digest
// authentication, and microsocks as a SOCKS5 proxy with and without user name and password.
#include <gtest/gtest.h>

#include "onvif/tests/test_client.hpp"
#include "testing/fake_camera.hpp"
#include "testing/proxy_launchers.hpp"
#include "testing/proxy_process.hpp"

namespace onvif_test {
namespace {

using testing_support::FakeCamera;
using testing_support::WsseCheck;

class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeCamera::Options options;
    options.username = "admin";
    options.password = "secret";
    options.requireWsse = true;
    camera_ = std::make_unique<FakeCamera>(options);
    ASSERT_EQ(camera_->Start(), "");
  }

  // One request through `proxy`; the camera must see a valid token and the reply must come back.
  void ExpectRoundTrip(const sock::ProxyParams& proxy) {
    auto client = std::make_shared<TestClient>(NewMutex());
    ASSERT_EQ(client->Init(std::nullopt, proxy, camera_->Url(), "admin", "secret", 0, false, false), 0);
    camera_->QueueReply(FakeCamera::Soap("<tds:GetSystemDateAndTimeResponse/>"));
    ASSERT_NE(client->Send(camera_->Url()), nullptr);
    ASSERT_TRUE(client->PumpUntil(1));
    const Outcome outcome = client->Outcomes().at(0);
    EXPECT_TRUE(outcome.response) << outcome.error;
    EXPECT_NE(outcome.document.find("GetSystemDateAndTimeResponse"), std::string::npos);
    ASSERT_EQ(camera_->RequestCount(), 1u);
    EXPECT_EQ(camera_->Requests()[0].wsse, WsseCheck::kValid);
  }

  std::unique_ptr<FakeCamera> camera_;
};

TEST_F(ProxyTest, ThroughSquidWithDigestAuthentication) {
  testing_support::SquidProxy squid;
  testing_support::SquidProxy::Options options;
  options.username = "proxyuser";
  options.password = "proxy pass";
  options.allowed_ports = {camera_->Port()};
  const std::string failure = squid.Start(options);
  ASSERT_EQ(failure, "");
  ExpectRoundTrip(sock::ProxyParams(sock::PROXYTYPE_HTTP, "127.0.0.1", squid.Port(), false, "proxyuser", "proxy pass"));

  // Wrong proxy credentials: the proxy's refusal is the error, and nothing reaches the camera.
  auto client = std::make_shared<TestClient>(NewMutex());
  ASSERT_EQ(client->Init(std::nullopt,
                         sock::ProxyParams(sock::PROXYTYPE_HTTP, "127.0.0.1", squid.Port(), false, "proxyuser", "bad"),
                         camera_->Url(), "admin", "secret", 0, false, false),
            0);
  ASSERT_NE(client->Send(camera_->Url()), nullptr);
  ASSERT_TRUE(client->PumpUntil(1));
  EXPECT_FALSE(client->Outcomes()[0].response);
  EXPECT_FALSE(client->Outcomes()[0].error.empty());
  EXPECT_EQ(camera_->RequestCount(), 1u);
}

TEST_F(ProxyTest, ThroughMicrosocks) {
  for (const bool with_credentials : {false, true}) {
    SCOPED_TRACE(with_credentials);
    SetUp();
    testing_support::MicrosocksProxy socks;
    const std::string user = with_credentials ? "sockuser" : "";
    const std::string password = with_credentials ? "sockpass" : "";
    ASSERT_EQ(socks.Start(user, password), "");
    for (const bool remote_dns : {false, true}) {
      SetUp();
      ExpectRoundTrip(sock::ProxyParams(sock::PROXYTYPE_SOCKS5, "127.0.0.1", socks.Port(), remote_dns, user, password));
    }
  }
}

}  // namespace
}  // namespace onvif_test

namespace onvif_test {
namespace {

// HTTPS checks the camera's certificate unless told otherwise: a self-signed certificate served by
// `openssl s_server` is refused by default and accepted when trusted or when checking is off. The
// server echoes the request reversed, which is no HTTP: an accepted connection ends at once with
// that error, so no outcome depends on a timeout.
TEST(TlsTest, CertificatesAreVerifiedByDefault) {
  testing_support::TempDir dir;
  int status = 0;
  const std::string cert = dir.Path() + "/cert.pem";
  const std::string key = dir.Path() + "/key.pem";
  RunCommand(
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
      "subjectAltName=IP:127.0.0.1 -keyout '" +
          key + "' -out '" + cert + "' 2>&1",
      status);
  ASSERT_EQ(status, 0);
  const std::uint16_t port = testing_support::FreeLoopbackPort();
  testing_support::ChildProcess server;
  ASSERT_EQ(server.Start({"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", cert,
                          "-key", key, "-rev", "-quiet"},
                         dir.Path() + "/s_server.log"),
            "");
  ASSERT_EQ(server.WaitUntilListening(port, std::chrono::seconds(10)), "");
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/onvif/device_service";

  auto attempt = [&](const onvif::TlsSettings& tls) {
    auto client = std::make_shared<TestClient>(NewMutex());
    client->SetTlsSettings(tls);
    EXPECT_EQ(client->Init(std::nullopt, sock::ProxyParams(), url, "u", "p", 0, false, false), 0);
    EXPECT_NE(client->Send(url, 1, TestClient::kBody, 60000), nullptr);
    EXPECT_TRUE(client->PumpUntil(1, std::chrono::seconds(70)));
    return client->Outcomes().at(0).error;
  };
  const std::string refused = attempt({});
  EXPECT_NE(refused.find("certificate"), std::string::npos) << refused;
  for (const onvif::TlsSettings& tls : {onvif::TlsSettings{true, cert}, onvif::TlsSettings{false, ""}}) {
    const std::string error = attempt(tls);
    EXPECT_EQ(error, "Unsupported protocol");  // the reversed echo is not an HTTP reply
  }
  server.Stop();
}

}  // namespace
}  // namespace onvif_test
