// The device service client: the error switch; the call styles through the fake camera for each reply shape; the
// parsing of sample replies; MTOM both ways; failures and teardown. (The signal settings and the bodies are checked in
// device_bodies_test.cpp.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "onvif/device/device_signals.hpp"
#include "onvif/tests/device_client_fixture.hpp"

namespace onvif_test {
namespace {

TEST(DeviceTable, ErrorSwitchGoesByNumber) {
  // Reads the handles of the requests in flight, in the order they were sent.
  struct Peek : DeviceClient {
    using DeviceClient::DeviceClient;
    // Copies each in-flight request's handle while holding the client's mutex, the same mutex that
    // guards requests_.
    std::vector<onvif::RequestHandle> Handles() {
      std::lock_guard<lockscope::Mutex> lock(*mutex_);
      std::vector<onvif::RequestHandle> handles;
      for (const auto& request : requests_) handles.push_back(request->easy);
      return handles;
    }
  };
  // A silent camera keeps both requests in flight.
  FakeCamera camera;
  ASSERT_EQ(camera.Start(), "");
  // The camera never answers, so neither future completes until the test completes it.
  camera.SetHandler([](const CameraRequest&) { return FakeCamera::Silence(); });
  auto client = std::make_shared<Peek>(NewMutex());
  ASSERT_EQ(client->Init(std::nullopt, sock::ProxyParams(), camera.Url(), "", "", 0, false, false), 0);
  auto dynamic = client->GetDynamicDNSFuture();
  auto dp = client->GetDPAddressesFuture();
  // handles[0] belongs to GetDynamicDNS, because it was sent first.
  const std::vector<onvif::RequestHandle> handles = client->Handles();
  ASSERT_EQ(handles.size(), 2u);
  const auto number = [](DeviceOperation operation) { return static_cast<std::int32_t>(operation); };
  // Another operation's number, or one out of range, does not reach the request's signal.
  client->HandleError(number(DeviceOperation::GetDPAddresses), handles[0], {}, 0, "wrong");
  client->HandleError(80, handles[0], {}, 0, "x");
  client->HandleError(-1, handles[0], {}, 0, "x");
  // A zero wait checks the state without blocking, so the test does not hang if the future is
  // still pending.
  EXPECT_EQ(dynamic.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  client->HandleError(number(DeviceOperation::GetDynamicDNS), handles[0], {}, 0, "routed");
  ASSERT_EQ(dynamic.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(dynamic.get().message, "routed");
  EXPECT_EQ(dp.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // Destroy completes the request still in flight with "Cancelled".
  client->Destroy();
  EXPECT_EQ(dp.get().message, "Cancelled");
  EXPECT_TRUE(client->signals() == nullptr);
}

TEST_F(DeviceTest, EnumerationWithoutTextThrowsFromEveryStyleAndSendsNothing) {
  // 7 has no text in CAPABILITYCATEGORY, so building the body throws. Every call style builds the
  // body before sending, so the camera's request count stays 0 and the callback is never called.
  const auto bad = onvif::CAPABILITYCATEGORY(7);
  EXPECT_THROW(DeviceClient::GetCapabilitiesBody(bad), std::runtime_error);
  EXPECT_THROW(client()->GetCapabilities(bad), std::runtime_error);
  EXPECT_THROW(client()->GetCapabilitiesFuture(bad), std::runtime_error);
  bool called = false;
  try {
    client()->GetCapabilitiesCallback(bad, [&](const auto&) { called = true; });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid CAPABILITYCATEGORY");
  }
  EXPECT_FALSE(called);
  EXPECT_THROW(client()->SetDiscoveryModeFuture(onvif::DISCOVERYMODE(2)), std::runtime_error);
  EXPECT_EQ(camera_->RequestCount(), 0u);
}

class DeviceStyleTest : public DeviceTest, public ::testing::WithParamInterface<Style> {};

// One operation of each reply shape, in every call style: several texts, a list, a flag, a text
// under another prefix, no values, the WS-Security exception, MTOM both ways.
TEST_P(DeviceStyleTest, EachReplyShapeArrivesInEveryCallStyle) {
  const Style style = GetParam();
  // Picks each reply by a substring of the request body. Anything that matches no test falls
  // through to the SystemReboot reply.
  camera_->SetHandler([](const CameraRequest& request) {
    const std::string& body = request.body;
    if (body.find("GetDeviceInformation/>") != std::string::npos) {
      return FakeCamera::Soap(
          "<tds:GetDeviceInformationResponse><tds:Model>M</tds:Model><tds:SerialNumber/>"
          "</tds:GetDeviceInformationResponse>");
    }
    if (body.find("GetScopes/>") != std::string::npos) {
      // This reply uses a different default namespace and has no prefixes. The Scopes element
      // nested inside <x> is not counted, since the test expects exactly two scopes.
      return FakeCamera::Soap(
          "<GetScopesResponse xmlns=\"urn:other\"><Scopes><ScopeDef>Fixed</ScopeDef><ScopeItem>"
          "onvif://www.onvif.org/name/Front%20Door</ScopeItem></Scopes><Scopes><ScopeDef>Fixed"
          "</ScopeDef><ScopeItem>onvif://www.onvif.org/name/B</ScopeItem></Scopes><x><Scopes/></x>"
          "</GetScopesResponse>");
    }
    if (body.find("SetNetworkInterfaces>") != std::string::npos) {
      return FakeCamera::Soap(
          "<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>true</tds:RebootNeeded>"
          "</tds:SetNetworkInterfacesResponse>");
    }
    if (body.find("AddScopes>") != std::string::npos) return FakeCamera::Soap("<tds:AddScopesResponse/>");
    if (body.find("GetSystemDateAndTime/>") != std::string::npos) {
      return FakeCamera::Soap(
          "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>NTP"
          "</tt:DateTimeType><tt:DaylightSavings>false</tt:DaylightSavings></tds:SystemDateAndTime>"
          "</tds:GetSystemDateAndTimeResponse>");
    }
    if (body.find("GetDiscoveryMode/>") != std::string::npos) {
      return FakeCamera::Soap(
          "<tds:GetDiscoveryModeResponse><tds:DiscoveryMode>nondiscoverable</tds:DiscoveryMode>"
          "</tds:GetDiscoveryModeResponse>");
    }
    if (body.find("GetSystemBackup/>") != std::string::npos) {
      // One attachment's Data points at cid:ab, and the second BackupFiles has no Data at all. The
      // expected result is a single file.
      return FakeCamera::Mtom(
          FakeCamera::Envelope("<tds:GetSystemBackupResponse>"
                               "<tds:BackupFiles><tt:Name>one</tt:Name><tt:Data><xop:Include "
                               "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:ab\"/></tt:Data>"
                               "</tds:BackupFiles><tds:BackupFiles><tt:Name>skipped</tt:Name></tds:BackupFiles>"
                               "</tds:GetSystemBackupResponse>"),
          {{"a", "first"}, {"ab", "second"}});
    }
    if (body.find("RestoreSystem>") != std::string::npos) return FakeCamera::Soap("<tds:RestoreSystemResponse/>");
    return FakeCamera::Soap(
        "<tds:SystemRebootResponse><tds:Message>Rebooting</tds:Message></tds:SystemRebootResponse>");
  });

  const auto information =
      Issue<onvif::device::GetDeviceInformationResponse>(style, ONVIF_TEST_STYLES(client(), GetDeviceInformation));
  const auto scopes = Issue<onvif::device::GetScopesResponse>(style, ONVIF_TEST_STYLES(client(), GetScopes));
  const auto set = Issue<onvif::device::SetNetworkInterfacesResponse>(
      style, ONVIF_TEST_STYLES(client(), SetNetworkInterfaces, std::string("eth0"), DhcpOnly()));
  const auto added = Issue<onvif::device::AddScopesResponse>(
      style, ONVIF_TEST_STYLES(client(), AddScopes, std::vector<std::string>{"a"}));
  const auto clock =
      Issue<onvif::device::GetSystemDateAndTimeResponse>(style, ONVIF_TEST_STYLES(client(), GetSystemDateAndTime));
  const auto discovery =
      Issue<onvif::device::GetDiscoveryModeResponse>(style, ONVIF_TEST_STYLES(client(), GetDiscoveryMode));
  const auto backup =
      Issue<onvif::device::GetSystemBackupResponse>(style, ONVIF_TEST_STYLES(client(), GetSystemBackup));
  const auto restored = Issue<onvif::device::RestoreSystemResponse>(
      style,
      ONVIF_TEST_STYLES(client(), RestoreSystem, std::vector<onvif::BackupFile>{BackupWithHref("cid : part1", "xyz")}));
  const auto reboot = Issue<onvif::device::SystemRebootResponse>(style, ONVIF_TEST_STYLES(client(), SystemReboot));

  // Nine calls were issued, so the test waits for nine requests, at most 20 s.
  ASSERT_TRUE(camera_->WaitForRequests(9, std::chrono::seconds(20)));
  const std::vector<CameraRequest> requests = camera_->Requests();
  for (const CameraRequest& request : requests) {
    const bool clock_request = request.body.find("GetSystemDateAndTime/>") != std::string::npos;
    if (request.Header("Content-Type").find("multipart/related") != std::string::npos) {
      EXPECT_THAT(request.body, HasSubstr("<UsernameToken>"));  // the camera checks plain envelopes only
    } else {
      // The fake camera validates WS-Security only on plain envelopes. The clock request must
      // carry none, matching its unauthenticated row; every other plain request must carry a valid
      // one.
      EXPECT_EQ(request.wsse, clock_request ? WsseCheck::kAbsent : WsseCheck::kValid) << request.body;
    }
    // With addressing off, the action travels only in the Content-Type header, never as a SOAP
    // header.
    EXPECT_EQ(request.body.find("<a:Action"), std::string::npos);
    EXPECT_THAT(request.Header("Content-Type"), HasSubstr("action=\"" + std::string(kDeviceNamespace)));
  }
  const auto restore = std::find_if(requests.begin(), requests.end(), [](const CameraRequest& r) {
    return r.body.find("RestoreSystem>") != std::string::npos;
  });
  ASSERT_NE(restore, requests.end());
  EXPECT_THAT(restore->Header("Content-Type"), HasSubstr("multipart/related"));
  EXPECT_THAT(restore->body, HasSubstr("Content-ID: <part1>"));
  EXPECT_THAT(restore->body, HasSubstr("\r\n\r\nxyz\r\n--"));
  EXPECT_THAT(restore->body, HasSubstr("href=\"cid : part1\""));
  // The fire style hands back no response, so only the requests can be checked.
  if (style == Style::kFire) return;

  ASSERT_TRUE(information && scopes && set && added && clock && discovery && backup && restored && reboot);
  EXPECT_EQ(information->message, "");
  EXPECT_EQ(information->Model, "M");
  // An empty element is read as a present empty string, while a missing element stays nullopt.
  EXPECT_EQ(information->SerialNumber, std::optional<std::string>(""));
  EXPECT_FALSE(information->Manufacturer.has_value());
  ASSERT_EQ(scopes->Scopes.size(), 2u);
  // GetName joins the two scope names with a space and turns %20 into a space.
  EXPECT_EQ(scopes->GetName(), "Front Door B");
  EXPECT_EQ(set->RebootNeeded, true);
  EXPECT_EQ(added->message, "");
  ASSERT_TRUE(clock->SystemDateAndTime.has_value());
  // The reply's text "nondiscoverable" reads as DISCOVERYMODE(1).
  EXPECT_EQ(discovery->DiscoveryMode, onvif::DISCOVERYMODE(1));
  ASSERT_EQ(backup->BackupFiles.size(), 1u) << backup->message;
  EXPECT_EQ(BackupBytes(backup->BackupFiles[0]), "first");  // "a" is the first id that occurs in "cid:ab"
  EXPECT_EQ(restored->message, "");
  EXPECT_EQ(reboot->Message, "Rebooting");
  EXPECT_EQ(reboot->client.get(), client());
  // The response records which client sent it and the local address used, which is loopback for
  // the fake camera.
  EXPECT_EQ(reboot->localendpoint.to_string(), "127.0.0.1");
}

INSTANTIATE_TEST_SUITE_P(CallStyles, DeviceStyleTest, ::testing::Values(Style::kFuture, Style::kCallback, Style::kFire),
                         StyleName);

TEST_F(DeviceTest, BackupReplyNamingNoAttachmentFailsAsAWhole) {
  // The href names cid:nope, but the only attachment is "zz". The whole reply then fails and
  // returns no files, not just the unmatched one.
  camera_->QueueReply(FakeCamera::Mtom(
      FakeCamera::Envelope("<tds:GetSystemBackupResponse><tds:BackupFiles><tt:Data><xop:Include "
                           "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:nope\"/></tt:Data>"
                           "</tds:BackupFiles></tds:GetSystemBackupResponse>"),
      {{"zz", "x"}}));
  const auto response = client()->GetSystemBackupFuture().get();
  EXPECT_EQ(response.message, "Illegal MTOM data");
  EXPECT_TRUE(response.BackupFiles.empty());
}

// Many empty items of a large type would make a small reply hold many times its size: past the
// decoding budget the request fails, while a list of a camera's real size passes.
TEST_F(DeviceTest, ReplyPastTheDecodingBudgetFails) {
  const auto interfaces = [](std::size_t count) {
    std::string body = "<tds:GetNetworkInterfacesResponse>";
    for (std::size_t i = 0; i < count; ++i) body += "<tds:NetworkInterfaces/>";
    return FakeCamera::Soap(body + "</tds:GetNetworkInterfacesResponse>");
  };
  // One interface more than the budget can hold is enough to make the decoded size pass
  // kMaxReplyDecodedBytes.
  const std::size_t over = onvif::kMaxReplyDecodedBytes / sizeof(onvif::NetworkInterface) + 1;
  // The count must stay below the node cap, with some room to spare, so that this test exercises
  // the budget and not the node limit.
  ASSERT_LT(over, onvif::kMaxReplyNodes - 10);  // the budget, not the node cap, refuses it
  camera_->QueueReply(interfaces(over));
  const auto refused = client()->GetNetworkInterfacesFuture().get();
  EXPECT_EQ(refused.message, "Reply decodes to more than 64 MiB");
  EXPECT_TRUE(refused.NetworkInterfaces.empty());

  // Each queued reply serves the next request, so this reply goes to the second call.
  camera_->QueueReply(interfaces(1000));
  const auto admitted = client()->GetNetworkInterfacesFuture().get();
  EXPECT_EQ(admitted.message, "");
  EXPECT_EQ(admitted.NetworkInterfaces.size(), 1000u);
}

// Each word of an attribute list becomes a string: two bytes of reply hold over thirty.
TEST_F(DeviceTest, WordListPastTheDecodingBudgetFails) {
  std::string words;
  // 2,200,000 words take 4,400,000 bytes of attribute text. Turned into one string each, they pass
  // the 64 MiB budget.
  for (int i = 0; i < 2200000; ++i) words += "a ";
  camera_->QueueReply(
      FakeCamera::Soap("<tds:GetServiceCapabilitiesResponse><tds:Capabilities><tds:Misc AuxiliaryCommands=\"" + words +
                       "\"/></tds:Capabilities></tds:GetServiceCapabilitiesResponse>"));
  const auto refused = client()->GetServiceCapabilitiesFuture().get();
  EXPECT_EQ(refused.message, "Reply decodes to more than 64 MiB");
  EXPECT_FALSE(refused.Capabilities.has_value());
}

TEST_F(DeviceTest, FailuresReachTheCaller) {
  struct Case {
    CameraReply reply;
    std::string message;
  };
  // A SOAP 1.2 fault yields its reason whether it arrives with status 400 or 200. An HTTP error
  // yields its status and body. Text that is not XML is echoed after "Invalid xml:".
  const std::vector<Case> cases = {
      {FakeCamera::Fault12("Not authorized", 400), "Not authorized"},
      {FakeCamera::Fault12("Not authorized", 200), "Not authorized"},
      {FakeCamera::HttpError(404, "gone"), "HTTP error 404:\ngone"},
      {FakeCamera::Text("<not xml", 200), "Invalid xml:\n<not xml"},
  };
  for (const Case& c : cases) {
    camera_->QueueReply(c.reply);
    const auto response = client()->GetScopesFuture().get();
    EXPECT_EQ(response.message, c.message);
    EXPECT_TRUE(response.Scopes.empty());
  }
  // A transfer that runs out of time, through the full form of the signal.
  camera_->QueueReply(FakeCamera::Silence());
  onvif::CommandParams command;
  command.url = camera_->Url();
  command.body = DeviceClient::GetScopesBody();
  command.timeoutMs = 300;
  // The signal is called directly here, with a 300 ms timeout in its CommandParams. The check
  // looks for "imeout" so that either capitalisation of the library's message matches.
  const auto timed_out = client()->signals()->GetScopes->CreateFuture(command).get();
  EXPECT_THAT(timed_out.message, HasSubstr("imeout"));
}

TEST_F(DeviceTest, TeardownCancelsEveryStyleAndNothingIsSentAfterwards) {
  camera_->SetHandler([](const CameraRequest&) { return FakeCamera::Silence(); });
  auto future = client()->CreateStorageConfigurationFuture(Sample<onvif::device::StorageConfigurationData>());
  std::optional<std::string> called;
  client()->GetScopesCallback([&](const onvif::device::GetScopesResponse& r) { called = r.message; });
  // The test waits until both requests have reached the camera, so Destroy cancels requests that
  // are really in flight.
  ASSERT_TRUE(camera_->WaitForRequests(2, std::chrono::seconds(10)));
  thread_.Destroy();
  EXPECT_EQ(future.get().message, "Cancelled");
  EXPECT_EQ(called, "Cancelled");
  EXPECT_EQ(client()->signals(), nullptr);
  // After teardown a new future fails at once, and SystemReboot sends nothing. That is why the
  // camera's count stays at 2.
  EXPECT_EQ(client()->GetScopesFuture().get().message, "Client::SendCommand() failed");
  client()->SystemReboot();
  EXPECT_EQ(camera_->RequestCount(), 2u);
}

TEST(DeviceResponses, LookupsFollowTheirRules) {
  const auto scope = [](std::optional<std::string> item) {
    onvif::Scope s;
    s.ScopeItem = std::move(item);
    return s;
  };
  const onvif::device::GetScopesResponse none(nullptr, {}, 0, "", {});
  // With no scopes at all, the name is empty.
  EXPECT_EQ(none.GetName(), "");
  const onvif::device::GetScopesResponse names(
      nullptr, {}, 0, "",
      {scope("onvif://www.onvif.org/name/"), scope("onvif://www.onvif.org/name/B%4"), scope(std::nullopt),
       scope("ONVIF://www.onvif.org/name/x"), scope("onvif://www"), scope("onvif://www.onvif.org/name/a+%00b")});
  // The result is "" + " " + "B%4" + " " + "a+\0b", which is 0+1+3+1+4 = 9 characters.
  EXPECT_EQ(names.GetName(), std::string(" B%4 a+\0b", 9));

  const auto interface = [](std::optional<std::string> token) {
    onvif::NetworkInterface n;
    n.token = std::move(token);
    return n;
  };
  const onvif::device::GetNetworkInterfacesResponse interfaces(
      nullptr, {}, 0, "", {interface(std::nullopt), interface("eth0"), interface("")});
  // Tokens must match exactly, so "ETH0" finds nothing. An empty token is matched by "", while an
  // interface with no token is never matched.
  EXPECT_TRUE(interfaces.GetNetworkInterface("eth0").has_value());
  EXPECT_FALSE(interfaces.GetNetworkInterface("ETH0").has_value());
  EXPECT_TRUE(interfaces.GetNetworkInterface("").has_value());

  const auto service = [](std::optional<std::string> address) {
    onvif::device::Service s;
    s.XAddr = std::move(address);
    return s;
  };
  const onvif::device::GetServicesResponse services(
      nullptr, {}, 0, "", {service(std::nullopt), service("http://cam/onvif/media"), service("/x")});
  // Services are found by the end of their XAddr, and ones without an address are skipped. An
  // empty suffix matches the first service that has an address, and a suffix longer than every
  // address finds nothing.
  EXPECT_EQ(services.GetService("/onvif/media")->XAddr, "http://cam/onvif/media");
  EXPECT_EQ(services.GetService("")->XAddr, "http://cam/onvif/media");
  EXPECT_FALSE(services.GetService("a/much/longer/suffix/than/any").has_value());
}

}  // namespace
}  // namespace onvif_test
