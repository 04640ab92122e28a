// The media client against the fake camera: request body shapes, replies with full payloads, reply
// dispatch (missing elements, empty and nested payloads), error dispatch, teardown and lifecycle.
// The table-driven tests over all operations are in media_operations_test.cpp.
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "onvif/media/media_client.hpp"
#include "onvif/media/media_signals.hpp"
#include "onvif/media/tests/media_client_fixture.hpp"
#include "testing/onvif_media_replies.hpp"

namespace onvif::media {

// The first "<media:" followed by letters and then ' ', '/' or '>', scanned by hand rather than
// with std::regex, which is costly to compile.
std::string OperationOf(const std::string& body) {
  constexpr std::string_view kOpen = "<media:";
  // Each pass searches again from one past the last match, so a "<media:" whose name is followed
  // by another character is skipped. For "<s:Body><media:GetProfile><media:ProfileToken>", the
  // first match already gives "GetProfile".
  for (std::size_t at = body.find(kOpen); at != std::string::npos; at = body.find(kOpen, at + 1)) {
    const std::size_t begin = at + kOpen.size();
    std::size_t end = begin;
    // Only ASCII letters count, so a name containing a digit or '_' stops early and then fails the
    // delimiter test.
    while (end < body.size() && ((body[end] >= 'A' && body[end] <= 'Z') || (body[end] >= 'a' && body[end] <= 'z'))) {
      ++end;
    }
    // end > begin rejects "<media:" directly followed by a delimiter, and end < body.size()
    // rejects a name that runs to the end of the body.
    if (end > begin && end < body.size() && (body[end] == ' ' || body[end] == '/' || body[end] == '>')) {
      return body.substr(begin, end - begin);
    }
  }
  // Reached when no element qualifies, for example on an empty body.
  return std::string();
}

// The stream setup used by the body and reply tests: RTP unicast over RTSP, which BodyShapes
// expects as Stream and Transport/Protocol children.
StreamSetup RtspUnicast() {
  StreamSetup setup;
  setup.Stream = STREAMTYPE::RTPUnicast;
  // Transport is optional, so it must exist before its Protocol can be set.
  setup.Transport.emplace();
  setup.Transport->Protocol = TRANSPORTPROTOCOL::RTSP;
  return setup;
}

namespace {

using onvif_test::NewMutex;
using ::testing::HasSubstr;
using testing_support::CameraReply;
using testing_support::CameraRequest;
using testing_support::FakeCamera;

// Runs the library's global Init once before all tests and Destroy after them. Init must return 0,
// or the environment's setup fails.
class LibCurl : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(onvif::Init(), 0); }
  void TearDown() override { onvif::Destroy(); }
};
// The pointer is kept only so that the registration runs during static initialization; gtest owns
// the environment.
const auto* const kLibCurl = ::testing::AddGlobalTestEnvironment(new LibCurl);

// The body builders are static, so neither Init nor the camera is involved. Each case pins the
// exact string, including escaping and empty tokens.
TEST_F(MediaClientTest, BodyShapes) {
  EXPECT_EQ(MediaClient::GetProfilesBody(), "<s:Body><media:GetProfiles/></s:Body>");
  // Token text is escaped: '<' becomes &lt; and '&' becomes &amp;.
  EXPECT_EQ(MediaClient::GetProfileBody("a<b&c"),
            "<s:Body><media:GetProfile><media:ProfileToken>a&lt;b&amp;c</media:ProfileToken></media:GetProfile>"
            "</s:Body>");
  // An empty token still writes its element, with no content.
  EXPECT_EQ(MediaClient::GetProfileBody(""),
            "<s:Body><media:GetProfile><media:ProfileToken></media:ProfileToken></media:GetProfile></s:Body>");
  // With both optional tokens unset, the operation element is written open and closed, not
  // self-closing as a NoArgs body is.
  EXPECT_EQ(MediaClient::GetVideoEncoderConfigurationOptionsBody(std::nullopt, std::nullopt),
            "<s:Body><media:GetVideoEncoderConfigurationOptions></media:GetVideoEncoderConfigurationOptions></s:Body>");
  EXPECT_EQ(MediaClient::GetVideoEncoderConfigurationOptionsBody(std::nullopt, std::string("P")),
            "<s:Body><media:GetVideoEncoderConfigurationOptions><media:ProfileToken>P</media:ProfileToken>"
            "</media:GetVideoEncoderConfigurationOptions></s:Body>");
  // A token that is set but empty is written, unlike nullopt. ConfigurationToken comes before
  // ProfileToken.
  EXPECT_EQ(MediaClient::GetVideoEncoderConfigurationOptionsBody(std::string(""), std::string("P")),
            "<s:Body><media:GetVideoEncoderConfigurationOptions><media:ConfigurationToken></media:ConfigurationToken>"
            "<media:ProfileToken>P</media:ProfileToken></media:GetVideoEncoderConfigurationOptions></s:Body>");
  EXPECT_EQ(MediaClient::CreateProfileBody("Front", std::nullopt),
            "<s:Body><media:CreateProfile><media:Name>Front</media:Name></media:CreateProfile></s:Body>");
  // Create writes Token after Name, and writes it when set even if empty.
  EXPECT_EQ(MediaClient::CreateProfileBody("Front", std::string("")),
            "<s:Body><media:CreateProfile><media:Name>Front</media:Name><media:Token></media:Token>"
            "</media:CreateProfile></s:Body>");
  // Binding writes ProfileToken before ConfigurationToken, each escaped.
  EXPECT_EQ(MediaClient::AddPTZConfigurationBody("a<b", "x&y"),
            "<s:Body><media:AddPTZConfiguration><media:ProfileToken>a&lt;b</media:ProfileToken>"
            "<media:ConfigurationToken>x&amp;y</media:ConfigurationToken></media:AddPTZConfiguration></s:Body>");
  EXPECT_EQ(MediaClient::RemoveVideoSourceConfigurationBody(""),
            "<s:Body><media:RemoveVideoSourceConfiguration><media:ProfileToken></media:ProfileToken>"
            "</media:RemoveVideoSourceConfiguration></s:Body>");
  // A setter writes the configuration's XML, with its token as an attribute, followed by
  // ForcePersistence true.
  AudioDecoderConfiguration decoder;
  decoder.token = "A1";
  EXPECT_EQ(MediaClient::SetAudioDecoderConfigurationBody(decoder),
            "<s:Body><media:SetAudioDecoderConfiguration><media:Configuration token=\"A1\"></media:Configuration>"
            "<media:ForcePersistence>true</media:ForcePersistence></media:SetAudioDecoderConfiguration></s:Body>");
  decoder.token = "q\"";
  // Inside an attribute the double quote is escaped as &quot;.
  EXPECT_THAT(MediaClient::SetAudioDecoderConfigurationBody(decoder), HasSubstr("token=\"q&quot;\""));
  EXPECT_EQ(MediaClient::SetSynchronizationPointBody("P"),
            "<s:Body><media:SetSynchronizationPoint><media:ProfileToken>P</media:ProfileToken>"
            "</media:SetSynchronizationPoint></s:Body>");
  // The stream setup's children carry the tt prefix and come before ProfileToken. The enumeration
  // value is written as its schema text, RTP-Unicast.
  EXPECT_EQ(MediaClient::GetStreamUriBody(RtspUnicast(), "P"),
            "<s:Body><media:GetStreamUri><media:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream><tt:Transport>"
            "<tt:Protocol>RTSP</tt:Protocol></tt:Transport></media:StreamSetup><media:ProfileToken>P"
            "</media:ProfileToken></media:GetStreamUri></s:Body>");
}

// Three futures are in flight at once, and the handler picks each reply by operation name, so each
// response must reach the request that asked for it.
TEST_F(MediaClientTest, CommandLineQueriesReadFullReplies) {
  InitClient();
  camera_.SetHandler([](const CameraRequest& request) {
    const std::string operation = OperationOf(request.body);
    if (operation == "GetProfiles") return FakeCamera::Soap(testing_support::GetProfilesReply(3));
    if (operation == "GetVideoSources") return FakeCamera::Soap(testing_support::VideoSourcesReply());
    // Every other operation, here only GetVideoSourceConfiguration, gets the configuration reply.
    return FakeCamera::Soap(testing_support::VideoSourceConfigurationReply());
  });
  auto profiles = client_->GetProfilesFuture();
  auto sources = client_->GetVideoSourcesFuture();
  auto configuration = client_->GetVideoSourceConfigurationFuture("VSC_1");
  // Await runs Update until this future is ready, and the other two requests can complete during
  // the same pumping.
  const GetProfilesResponse p = Await(profiles);
  ASSERT_EQ(p.message, "");
  ASSERT_EQ(p.profiles_.size(), 3u);
  EXPECT_EQ(p.profiles_[2].token, "Profile_3");
  EXPECT_EQ(p.profiles_[0].VideoEncoderConfiguration->Encoding, VIDEOENCODING::H264);
  // The response holds the same shared client that sent the request.
  EXPECT_EQ(p.client, client_);
  const GetVideoSourcesResponse s = Await(sources);
  ASSERT_EQ(s.videosources_.size(), 2u);
  EXPECT_EQ(s.videosources_[1].token, "VS_2");
  EXPECT_EQ(s.videosources_[1].Framerate, 12.5f);
  const GetVideoSourceConfigurationResponse c = Await(configuration);
  // Rotate and Bounds are optional nested values that the full reply fills.
  ASSERT_TRUE(c.configuration_ && c.configuration_->Rotate);
  EXPECT_EQ(c.configuration_->Rotate->Mode, ROTATEMODE::AUTO);
  EXPECT_EQ(c.configuration_->Bounds->height, 1080);
  // The three requests run side by side, so the camera may record them in any order.
  const std::vector<CameraRequest> requests = camera_.Requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const CameraRequest& request) {
    return request.body.find("<media:ConfigurationToken>VSC_1</media:ConfigurationToken>") != std::string::npos;
  }));
}

// Each case queues one raw reply for a GetProfiles request, then checks the message and the number
// of profiles read.
TEST_F(MediaClientTest, ReplyDispatch) {
  InitClient();
  struct Case {
    const char* reply;
    std::string message;
    int profiles;
  };
  // Prefixes are ignored on the response element and on its children, so x:Profiles counts. A
  // different or differently cased name gives the not-found text, a SOAP fault gives its reason
  // text, and only direct children are read, so the nested Profiles is not counted.
  const Case cases[] = {
      {"<trt:GetProfilesResponse xmlns:trt=\"urn:x\"><trt:Profiles token=\"a\"/><x:Profiles token=\"b\"/>"
       "</trt:GetProfilesResponse>",
       "", 2},
      {"<GetProfilesResponse/>", "", 0},
      {"<trt:GetProfileResponse/>", "/Envelope/Body/GetProfilesResponse element not found", 0},
      {"<getprofilesresponse/>", "/Envelope/Body/GetProfilesResponse element not found", 0},
      {"<env:Fault><env:Reason><env:Text>no</env:Text></env:Reason></env:Fault>", "no", 0},
      {"<GetProfilesResponse><Other><Profiles token=\"deep\"/></Other></GetProfilesResponse>", "", 0},
  };
  // Each case queues its reply before sending, then waits until that request's outcome arrives.
  for (const Case& c : cases) {
    camera_.QueueReply(FakeCamera::Soap(c.reply));
    auto future = client_->GetProfilesFuture();
    const GetProfilesResponse response = Await(future);
    EXPECT_EQ(response.message, c.message) << c.reply;
    EXPECT_EQ(static_cast<int>(response.profiles_.size()), c.profiles) << c.reply;
  }
  // A SOAP 1.1 envelope is read by local names alike.
  CameraReply soap11;
  soap11.body =
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><GetProfilesResponse>"
      "<Profiles token=\"x\"/></GetProfilesResponse></soap:Body></soap:Envelope>";
  camera_.QueueReply(soap11);
  auto soap11_future = client_->GetProfilesFuture();
  EXPECT_EQ(Await(soap11_future).profiles_.size(), 1u);

  // An empty response element is a success: the message stays empty and the optional configuration
  // stays unset.
  camera_.QueueReply(FakeCamera::Soap("<GetVideoSourceConfigurationResponse/>"));
  auto empty = client_->GetVideoSourceConfigurationFuture("x");
  const auto empty_response = Await(empty);
  EXPECT_EQ(empty_response.message, "");
  EXPECT_FALSE(empty_response.configuration_);

  // With two MediaUri children, only the first is read into the single optional value.
  camera_.QueueReply(
      FakeCamera::Soap("<GetStreamUriResponse><MediaUri><Uri>first</Uri></MediaUri><MediaUri>"
                       "<Uri>second</Uri></MediaUri></GetStreamUriResponse>"));
  auto uri = client_->GetStreamUriFuture(RtspUnicast(), "P");
  const auto uri_response = Await(uri);
  ASSERT_TRUE(uri_response.mediauri_);
  EXPECT_EQ(uri_response.mediauri_->Uri, "first");

  // A response without payload ignores whatever children its element has.
  camera_.QueueReply(FakeCamera::Soap("<DeleteProfileResponse><Anything/></DeleteProfileResponse>"));
  auto deleted = client_->DeleteProfileFuture("P");
  EXPECT_EQ(Await(deleted).message, "");
}

// The camera never answers, so both requests stay pending until Destroy ends them.
TEST_F(MediaClientTest, ErrorDispatchAndTeardown) {
  InitClient();
  camera_.SetHandler([](const CameraRequest&) { return FakeCamera::Silence(); });
  auto waiting = client_->GetProfilesFuture();
  // Shared, so that a callback run by the fixture's teardown after a failed assertion stays safe.
  const auto callback_messages = std::make_shared<std::vector<std::string>>();
  const Connection connection = client_->GetVideoSourcesCallback(
      [callback_messages](const GetVideoSourcesResponse& response) { callback_messages->push_back(response.message); });
  const auto* signals = client_->signals();
  // Only the future counts here. The callback request is pending under GetVideoSources.
  ASSERT_EQ(signals->GetProfiles->PendingFutures(), 1u);
  EXPECT_TRUE(connection.IsConnected());

  // Out-of-range numbers touch nothing.
  client_->HandleError(68, nullptr, {}, 0, "x");
  // 68 equals kMediaOperationCount, so both 68 and -1 lie outside the valid numbers 0..67.
  client_->HandleError(-1, nullptr, {}, 0, "x");
  EXPECT_EQ(signals->GetProfiles->PendingFutures(), 1u);

  // Destroy completes every pending request with "Cancelled", zero latency and the unspecified
  // address, disconnects the callbacks and drops the signal holder.
  client_->Destroy();
  EXPECT_EQ(client_->signals(), nullptr);
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  const GetProfilesResponse cancelled = waiting.get();
  EXPECT_EQ(cancelled.message, "Cancelled");
  EXPECT_EQ(cancelled.localendpoint.to_string(), "0.0.0.0");
  EXPECT_EQ(cancelled.latency, 0);
  EXPECT_TRUE(cancelled.profiles_.empty());
  EXPECT_EQ(*callback_messages, std::vector<std::string>{"Cancelled"});
  EXPECT_FALSE(connection.IsConnected());

  // After Destroy (as before Init) nothing is sent and the outcome is ready at once.
  auto refused = client_->GetProfilesFuture();
  // The future is ready without any Update, so the refusal happens inside the call itself.
  ASSERT_EQ(refused.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(refused.get().message, "Client::SendCommand() failed");
  std::string refused_message;
  // The callback runs inside the call, so the captured string is filled before the next line, and
  // the connection it returns is not connected.
  const Connection none = client_->GetProfileCallback(
      "P", [&refused_message](const GetProfileResponse& r) { refused_message = r.message; });
  EXPECT_EQ(refused_message, "Client::SendCommand() failed");
  EXPECT_FALSE(none.IsConnected());
  // A second Destroy is accepted; the fixture's TearDown calls it once more.
  client_->Destroy();
}

TEST_F(MediaClientTest, HandleErrorCompletesTheWaitingRequestWithItsText) {
  InitClient();
  camera_.QueueReply(FakeCamera::Text("not xml"));
  auto future = client_->GetProfilesFuture();
  const GetProfilesResponse response = Await(future);
  EXPECT_EQ(response.message, "Invalid xml:\nnot xml");
  EXPECT_TRUE(response.profiles_.empty());
}

TEST_F(MediaClientTest, LifecycleEdges) {
  client_->Destroy();  // before any Init
  // An empty address makes Init return 1, yet the signals are still created.
  EXPECT_EQ(client_->Init(std::nullopt, sock::ProxyParams(), "", "", "", 0, false, false), 1);
  EXPECT_NE(client_->signals(), nullptr);
  // Two Destroy calls in a row are accepted and leave the signals null.
  client_->Destroy();
  client_->Destroy();
  EXPECT_EQ(client_->signals(), nullptr);

  // Init needs the client to be owned by a shared_ptr. Without one it throws std::bad_weak_ptr and
  // creates no signals.
  MediaClient unowned(NewMutex());
  EXPECT_THROW(unowned.Init(std::nullopt, sock::ProxyParams(), "http://127.0.0.1:1/", "", "", 0, false, false),
               std::bad_weak_ptr);
  EXPECT_EQ(unowned.signals(), nullptr);

  // A writer's exception leaves before anything is sent.
  InitClient();
  VideoEncoderConfiguration invalid;
  // As the expected throw shows, this value has no schema text, so the body writer throws.
  invalid.Encoding = static_cast<VIDEOENCODING>(9);
  EXPECT_THROW(client_->SetVideoEncoderConfigurationFuture(invalid), std::runtime_error);
  // No future is registered, because the body is built before the signal is touched.
  EXPECT_EQ(client_->signals()->SetVideoEncoderConfiguration->PendingFutures(), 0u);
  EXPECT_EQ(camera_.RequestCount(), 0u);

  // An empty callback sends nothing.
  EXPECT_FALSE(client_->GetProfilesCallback(nullptr).IsConnected());
  EXPECT_EQ(camera_.RequestCount(), 0u);

  // While the holder exists the signals keep the client alive.
  std::weak_ptr<MediaClient> weak = client_;
  // Dropping the test's reference does not free the client, because the signals still hold it.
  client_.reset();
  EXPECT_FALSE(weak.expired());
  // Destroy releases the signals, which held the last references, so the client is freed.
  weak.lock()->Destroy();
  EXPECT_TRUE(weak.expired());
  // A fresh client, so that TearDown's Destroy has an object to call.
  client_ = std::make_shared<MediaClient>(NewMutex());
}

// Responses are plain values: a copy has its own payload list and adds one owner of the client.
TEST_F(MediaClientTest, ResponsesCopyTheirDataAndShareTheClient) {
  InitClient();
  // A response built directly, outside any request, starts with an empty payload.
  GetProfilesResponse response(client_, {}, 0, "");
  EXPECT_TRUE(response.profiles_.empty());
  response.profiles_.emplace_back();
  const long before = client_.use_count();
  {
    GetProfilesResponse copy = response;
    EXPECT_EQ(client_.use_count(), before + 1);
    copy.profiles_.clear();
    EXPECT_EQ(response.profiles_.size(), 1u);
  }
  // Destroying the copy gives its reference back.
  EXPECT_EQ(client_.use_count(), before);
  // A response built with an error message leaves its optional payload unset.
  const GetStreamUriResponse error(client_, {}, 0, "bad");
  EXPECT_FALSE(error.mediauri_);
}

}  // namespace
}  // namespace onvif::media
