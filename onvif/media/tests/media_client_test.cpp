// The media client against the fake camera: the operation table (numbers, actions, header flags),
// every request body checked with the offline schema validator, the three call styles of all 68
// operations, reply dispatch (missing elements, empty and nested payloads), and teardown.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "onvif/media/media_client.hpp"
#include "onvif/tests/test_client.hpp"
#include "testing/fake_camera.hpp"
#include "testing/onvif_media_replies.hpp"

namespace onvif::media {
namespace {

using onvif_test::NewMutex;
using testing_support::CameraReply;
using testing_support::CameraRequest;
using testing_support::FakeCamera;
using ::testing::HasSubstr;

class LibCurl : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(onvif::Init(), 0); }
  void TearDown() override { onvif::Destroy(); }
};
const auto* const kLibCurl = ::testing::AddGlobalTestEnvironment(new LibCurl);

constexpr const char* kTrt = "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"";

// The operation name in a request body: the element after "<s:Body><media:".
std::string OperationOf(const std::string& body) {
  static const std::regex pattern("<media:([A-Za-z]+)[ />]");
  std::smatch match;
  return std::regex_search(body, match, pattern) ? match[1].str() : std::string();
}

// The configurations of the sample profile, which carry every member their schema requires.
template <class T>
T FromProfile(const char* local) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(testing_support::MediaProfileXml(1).c_str()));
  const pugi::xml_node node = document.find_node([local](const pugi::xml_node& n) {
    return StripNamespacePrefix(n.name()) == local;
  });
  EXPECT_TRUE(node) << local;
  return T(node);
}

StreamSetup RtspUnicast() {
  StreamSetup setup;
  setup.Stream = STREAMTYPE::RTPUnicast;
  setup.Transport.emplace();
  setup.Transport->Protocol = TRANSPORTPROTOCOL::RTSP;
  return setup;
}

// The arguments of each Request shape for the table-driven tests.
#define TEST_ARGS_NOARGS()
#define TEST_ARGS_TOKEN(Name) std::string("tok&1")
#define TEST_ARGS_OPTIONS() std::optional<std::string>("cfg"), std::optional<std::string>("prof")
#define TEST_ARGS_BINDING() std::string("prof"), std::string("cfg")
#define TEST_ARGS_CREATE() std::string("Front"), std::optional<std::string>("P9")
#define TEST_ARGS_SETTER(Type) FromProfile<Type>(#Type + sizeof("::onvif::") - 1)
#define TEST_ARGS_STREAM() RtspUnicast(), std::string("prof")
#define TEST_ARGS_C_NOARGS()
#define TEST_ARGS_C_TOKEN(Name) TEST_ARGS_TOKEN(Name),
#define TEST_ARGS_C_OPTIONS() TEST_ARGS_OPTIONS(),
#define TEST_ARGS_C_BINDING() TEST_ARGS_BINDING(),
#define TEST_ARGS_C_CREATE() TEST_ARGS_CREATE(),
#define TEST_ARGS_C_SETTER(Type) TEST_ARGS_SETTER(Type),
#define TEST_ARGS_C_STREAM() TEST_ARGS_STREAM(),

// How many payload values a response holds, by payload shape; -1 for none.
#define TEST_COUNT_NONE() -1
#define TEST_COUNT_ONE(Type, member, Child) (response.member ? 1 : 0)
#define TEST_COUNT_LIST(Type, member, Child) static_cast<int>(response.member.size())
// The payload children a reply carries: one for a single value, two for a list.
#define TEST_CHILDREN_NONE() ""
#define TEST_CHILDREN_ONE(Type, member, Child) "<trt:" #Child " token=\"a\"/>"
#define TEST_CHILDREN_LIST(Type, member, Child) "<trt:" #Child " token=\"a\"/><trt:" #Child " token=\"b\"/>"

struct OperationCase {
  std::string name;
  std::string body;
  std::string children;
  int expected;  // payload values a reply with `children` gives; -1 without payload
  // The future style: a poll that gives the message and payload count once the future is ready.
  std::function<std::function<std::optional<std::pair<std::string, int>>()>(MediaClient&)> future;
  std::function<void(MediaClient&, std::function<void(const std::string&, int)>)> callback;
  std::function<void(MediaClient&)> fireAndForget;
};

std::vector<OperationCase> AllOperations() {
  std::vector<OperationCase> cases;
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)                                               \
  cases.push_back(OperationCase{                                                                             \
      #Operation, MediaClient::Operation##Body(TEST_ARGS_##Request), TEST_CHILDREN_##Payload(__VA_ARGS__),     \
      std::string(TEST_CHILDREN_##Payload(__VA_ARGS__)).empty()                                                \
          ? -1                                                                                               \
          : (std::string(#Payload) == "ONE" ? 1 : 2),                                                        \
      [](MediaClient& client) {                                                                              \
        auto future = std::make_shared<std::future<Operation##Response>>(client.Operation##Future(TEST_ARGS_##Request)); \
        return [future]() -> std::optional<std::pair<std::string, int>> {                                    \
          if (future->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;   \
          const Operation##Response response = future->get();                                                \
          return std::make_pair(response.message, TEST_COUNT_##Payload(__VA_ARGS__));                        \
        };                                                                                                   \
      },                                                                                                     \
      [](MediaClient& client, std::function<void(const std::string&, int)> done) {                           \
        client.Operation##Callback(TEST_ARGS_C_##Request[done](const Operation##Response& response) {        \
          done(response.message, TEST_COUNT_##Payload(__VA_ARGS__));                                         \
        });                                                                                                  \
      },                                                                                                     \
      [](MediaClient& client) { client.Operation(TEST_ARGS_##Request); }});
#include "onvif/media/operations.def"
  return cases;
}

class MediaClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(camera_.Start(), "");
    camera_.SetHandler([](const CameraRequest& request) { return Reply(request); });
  }
  void TearDown() override { client_->Destroy(); }

  // The reply of the operation in `request`: its response element with the payload children of
  // its table row, or an empty body for an unknown request.
  static CameraReply Reply(const CameraRequest& request) {
    static const std::vector<OperationCase> cases = AllOperations();
    const std::string operation = OperationOf(request.body);
    for (const OperationCase& c : cases) {
      if (c.name == operation) {
        return FakeCamera::Soap("<trt:" + operation + "Response " + kTrt + ">" + c.children + "</trt:" + operation +
                                "Response>");
      }
    }
    return FakeCamera::Soap("");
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

  FakeCamera camera_;
  std::shared_ptr<MediaClient> client_ = std::make_shared<MediaClient>(NewMutex());
};

TEST_F(MediaClientTest, OperationTableNumbersActionsAndFlags) {
  EXPECT_EQ(static_cast<int>(MediaOperation::GetAudioDecoderConfiguration), 11);
  EXPECT_EQ(static_cast<int>(MediaOperation::GetAudioDecoderConfigurationOptions), 12);
  EXPECT_EQ(static_cast<int>(MediaOperation::GetAudioDecoderConfigurations), 13);
  EXPECT_EQ(static_cast<int>(MediaOperation::GetProfiles), 36);
  EXPECT_EQ(static_cast<int>(MediaOperation::GetVideoSourceConfiguration), 44);
  EXPECT_EQ(static_cast<int>(MediaOperation::GetVideoSources), 48);
  EXPECT_EQ(kMediaOperationCount, 68);

  EXPECT_EQ(client_->GetSignals(), nullptr);
  InitClient();
  const MediaClient::Signals* signals = client_->GetSignals();
  ASSERT_NE(signals, nullptr);
  int count = 0;
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)                                         \
  EXPECT_EQ(signals->Operation->operation(), count++) << #Operation;                                  \
  EXPECT_EQ(signals->Operation->action(), "http://www.onvif.org/ver10/media/wsdl/" #Operation);       \
  EXPECT_TRUE(signals->Operation->authenticate());                                                    \
  EXPECT_FALSE(signals->Operation->addressing());                                                     \
  EXPECT_EQ(signals->Operation->client(), client_);                                                    \
  EXPECT_EQ(signals->Operation->PendingFutures() + signals->Operation->PendingCallbacks(), 0u);
#include "onvif/media/operations.def"
  EXPECT_EQ(count, 68);
}

TEST_F(MediaClientTest, EveryRequestBodyIsSchemaValid) {
  ASSERT_TRUE(std::filesystem::exists(onvif_test::ValidatorPath()))
      << "missing " << onvif_test::ValidatorPath() << ": the shared/ folder must sit beside the repository";
  // One file per operation, named after it; the validator runs three at a time.
  std::vector<std::string> files;
  std::string list;
  for (const OperationCase& c : AllOperations()) {
    files.push_back(onvif_test::WriteTempFile(client_->BuildEnvelope(false, false, "", {}, "", c.body),
                                              "_" + c.name + ".xml"));
    list += files.back() + "\n";
  }
  const std::string listPath = onvif_test::WriteTempFile(list, ".txt");
  int status = 0;
  // The schema set is derived once for all 68 runs (the validator's ONVIF_SCHEMA switch).
  const std::string shared = std::filesystem::path(onvif_test::ValidatorPath()).parent_path().string();
  const std::string invalid = onvif_test::RunCommand(
      "dir=$(mktemp -d) && python3 '" + shared + "/tools/derive.py' \"$dir\" >/dev/null && ONVIF_SCHEMA=\"$dir/all.xsd\" "
      "xargs -P 3 -I{} sh -c \"'" + onvif_test::ValidatorPath() + "' '{}' >/dev/null 2>&1 || basename '{}'\" < '" +
          listPath + "'; rm -rf \"$dir\"",
      status);
  for (const std::string& path : files) std::filesystem::remove(path);
  std::filesystem::remove(listPath);
  EXPECT_EQ(files.size(), 68u);
  EXPECT_EQ(invalid, "") << "bodies the schema rejects";
}

TEST_F(MediaClientTest, BodyShapes) {
  EXPECT_EQ(MediaClient::GetProfilesBody(), "<s:Body><media:GetProfiles/></s:Body>");
  EXPECT_EQ(MediaClient::GetProfileBody("a<b&c"),
            "<s:Body><media:GetProfile><media:ProfileToken>a&lt;b&amp;c</media:ProfileToken></media:GetProfile>"
            "</s:Body>");
  EXPECT_EQ(MediaClient::GetProfileBody(""),
            "<s:Body><media:GetProfile><media:ProfileToken></media:ProfileToken></media:GetProfile></s:Body>");
  EXPECT_EQ(MediaClient::GetVideoEncoderConfigurationOptionsBody(std::nullopt, std::nullopt),
            "<s:Body><media:GetVideoEncoderConfigurationOptions></media:GetVideoEncoderConfigurationOptions></s:Body>");
  EXPECT_EQ(MediaClient::GetVideoEncoderConfigurationOptionsBody(std::nullopt, std::string("P")),
            "<s:Body><media:GetVideoEncoderConfigurationOptions><media:ProfileToken>P</media:ProfileToken>"
            "</media:GetVideoEncoderConfigurationOptions></s:Body>");
  EXPECT_EQ(MediaClient::GetVideoEncoderConfigurationOptionsBody(std::string(""), std::string("P")),
            "<s:Body><media:GetVideoEncoderConfigurationOptions><media:ConfigurationToken></media:ConfigurationToken>"
            "<media:ProfileToken>P</media:ProfileToken></media:GetVideoEncoderConfigurationOptions></s:Body>");
  EXPECT_EQ(MediaClient::CreateProfileBody("Front", std::nullopt),
            "<s:Body><media:CreateProfile><media:Name>Front</media:Name></media:CreateProfile></s:Body>");
  EXPECT_EQ(MediaClient::CreateProfileBody("Front", std::string("")),
            "<s:Body><media:CreateProfile><media:Name>Front</media:Name><media:Token></media:Token>"
            "</media:CreateProfile></s:Body>");
  EXPECT_EQ(MediaClient::AddPTZConfigurationBody("a<b", "x&y"),
            "<s:Body><media:AddPTZConfiguration><media:ProfileToken>a&lt;b</media:ProfileToken>"
            "<media:ConfigurationToken>x&amp;y</media:ConfigurationToken></media:AddPTZConfiguration></s:Body>");
  EXPECT_EQ(MediaClient::RemoveVideoSourceConfigurationBody(""),
            "<s:Body><media:RemoveVideoSourceConfiguration><media:ProfileToken></media:ProfileToken>"
            "</media:RemoveVideoSourceConfiguration></s:Body>");
  AudioDecoderConfiguration decoder;
  decoder.token = "A1";
  EXPECT_EQ(MediaClient::SetAudioDecoderConfigurationBody(decoder),
            "<s:Body><media:SetAudioDecoderConfiguration><media:Configuration token=\"A1\"></media:Configuration>"
            "<media:ForcePersistence>true</media:ForcePersistence></media:SetAudioDecoderConfiguration></s:Body>");
  decoder.token = "q\"";
  EXPECT_THAT(MediaClient::SetAudioDecoderConfigurationBody(decoder), HasSubstr("token=\"q&quot;\""));
  EXPECT_EQ(MediaClient::SetSynchronizationPointBody("P"),
            "<s:Body><media:SetSynchronizationPoint><media:ProfileToken>P</media:ProfileToken>"
            "</media:SetSynchronizationPoint></s:Body>");
  EXPECT_EQ(MediaClient::GetStreamUriBody(RtspUnicast(), "P"),
            "<s:Body><media:GetStreamUri><media:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream><tt:Transport>"
            "<tt:Protocol>RTSP</tt:Protocol></tt:Transport></media:StreamSetup><media:ProfileToken>P"
            "</media:ProfileToken></media:GetStreamUri></s:Body>");
}

// Every operation in all three call styles through the fake camera: the request carries its action
// and the WS-Security header and no WS-Addressing header, and the reply's payload arrives.
TEST_F(MediaClientTest, EveryOperationInAllThreeCallStyles) {
  InitClient("operator");
  const std::vector<OperationCase> cases = AllOperations();
  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = camera_.RequestCount();
    const auto poll = c.future(*client_);
    std::optional<std::pair<std::string, int>> fromFuture;
    const auto called = std::make_shared<std::optional<std::pair<std::string, int>>>();
    c.callback(*client_, [called](const std::string& message, int count) { called->emplace(message, count); });
    c.fireAndForget(*client_);
    ASSERT_TRUE(Pump([&] {
      if (!fromFuture) fromFuture = poll();
      return fromFuture && *called && camera_.RequestCount() == before + 3;
    }));
    EXPECT_EQ(fromFuture->first, "");
    EXPECT_EQ(fromFuture->second, c.expected);
    EXPECT_EQ((*called)->first, "");
    EXPECT_EQ((*called)->second, c.expected);
    const std::vector<CameraRequest> requests = camera_.Requests();
    for (std::size_t i = before; i < requests.size(); ++i) {
      EXPECT_EQ(OperationOf(requests[i].body), c.name);
      EXPECT_THAT(requests[i].Header("Content-Type"),
                  HasSubstr("action=\"http://www.onvif.org/ver10/media/wsdl/" + c.name + "\""));
      EXPECT_THAT(requests[i].body, HasSubstr("UsernameToken"));
      EXPECT_EQ(requests[i].body.find("MessageID"), std::string::npos);
    }
  }
}

TEST_F(MediaClientTest, CommandLineQueriesReadFullReplies) {
  InitClient();
  camera_.SetHandler([](const CameraRequest& request) {
    const std::string operation = OperationOf(request.body);
    if (operation == "GetProfiles") return FakeCamera::Soap(testing_support::GetProfilesReply(3));
    if (operation == "GetVideoSources") return FakeCamera::Soap(testing_support::VideoSourcesReply());
    return FakeCamera::Soap(testing_support::VideoSourceConfigurationReply());
  });
  auto profiles = client_->GetProfilesFuture();
  auto sources = client_->GetVideoSourcesFuture();
  auto configuration = client_->GetVideoSourceConfigurationFuture("VSC_1");
  const GetProfilesResponse p = Await(profiles);
  ASSERT_EQ(p.message, "");
  ASSERT_EQ(p.profiles_.size(), 3u);
  EXPECT_EQ(p.profiles_[2].token, "Profile_3");
  EXPECT_EQ(p.profiles_[0].VideoEncoderConfiguration->Encoding, VIDEOENCODING::H264);
  EXPECT_EQ(p.client, client_);
  const GetVideoSourcesResponse s = Await(sources);
  ASSERT_EQ(s.videosources_.size(), 2u);
  EXPECT_EQ(s.videosources_[1].token, "VS_2");
  EXPECT_EQ(s.videosources_[1].Framerate, 12.5f);
  const GetVideoSourceConfigurationResponse c = Await(configuration);
  ASSERT_TRUE(c.configuration_ && c.configuration_->Rotate);
  EXPECT_EQ(c.configuration_->Rotate->Mode, ROTATEMODE::AUTO);
  EXPECT_EQ(c.configuration_->Bounds->height, 1080);
  // The three requests run side by side, so the camera may record them in any order.
  const std::vector<CameraRequest> requests = camera_.Requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const CameraRequest& request) {
    return request.body.find("<media:ConfigurationToken>VSC_1</media:ConfigurationToken>") != std::string::npos;
  }));
}

TEST_F(MediaClientTest, ReplyDispatch) {
  InitClient();
  struct Case {
    const char* reply;
    std::string message;
    int profiles;
  };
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
  auto soap11Future = client_->GetProfilesFuture();
  EXPECT_EQ(Await(soap11Future).profiles_.size(), 1u);

  camera_.QueueReply(FakeCamera::Soap("<GetVideoSourceConfigurationResponse/>"));
  auto empty = client_->GetVideoSourceConfigurationFuture("x");
  const auto emptyResponse = Await(empty);
  EXPECT_EQ(emptyResponse.message, "");
  EXPECT_FALSE(emptyResponse.configuration_);

  camera_.QueueReply(FakeCamera::Soap("<GetStreamUriResponse><MediaUri><Uri>first</Uri></MediaUri><MediaUri>"
                                      "<Uri>second</Uri></MediaUri></GetStreamUriResponse>"));
  auto uri = client_->GetStreamUriFuture(RtspUnicast(), "P");
  const auto uriResponse = Await(uri);
  ASSERT_TRUE(uriResponse.mediauri_);
  EXPECT_EQ(uriResponse.mediauri_->Uri, "first");

  camera_.QueueReply(FakeCamera::Soap("<DeleteProfileResponse><Anything/></DeleteProfileResponse>"));
  auto deleted = client_->DeleteProfileFuture("P");
  EXPECT_EQ(Await(deleted).message, "");
}

TEST_F(MediaClientTest, ErrorDispatchAndTeardown) {
  InitClient();
  camera_.SetHandler([](const CameraRequest&) { return FakeCamera::Silence(); });
  auto waiting = client_->GetProfilesFuture();
  // Shared, so that a callback run by the fixture's teardown after a failed assertion stays safe.
  const auto callbackMessages = std::make_shared<std::vector<std::string>>();
  const Connection connection = client_->GetVideoSourcesCallback(
      [callbackMessages](const GetVideoSourcesResponse& response) { callbackMessages->push_back(response.message); });
  const auto* signals = client_->GetSignals();
  ASSERT_EQ(signals->GetProfiles->PendingFutures(), 1u);
  EXPECT_TRUE(connection.IsConnected());

  // Out-of-range numbers touch nothing.
  client_->HandleError(68, nullptr, {}, 0, "x");
  client_->HandleError(-1, nullptr, {}, 0, "x");
  EXPECT_EQ(signals->GetProfiles->PendingFutures(), 1u);

  client_->Destroy();
  EXPECT_EQ(client_->GetSignals(), nullptr);
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  const GetProfilesResponse cancelled = waiting.get();
  EXPECT_EQ(cancelled.message, "Cancelled");
  EXPECT_EQ(cancelled.localendpoint.to_string(), "0.0.0.0");
  EXPECT_EQ(cancelled.latency, 0);
  EXPECT_TRUE(cancelled.profiles_.empty());
  EXPECT_EQ(*callbackMessages, std::vector<std::string>{"Cancelled"});
  EXPECT_FALSE(connection.IsConnected());

  // After Destroy (as before Init) nothing is sent and the outcome is ready at once.
  auto refused = client_->GetProfilesFuture();
  ASSERT_EQ(refused.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(refused.get().message, "Client::SendCommand() failed");
  std::string refusedMessage;
  const Connection none =
      client_->GetProfileCallback("P", [&refusedMessage](const GetProfileResponse& r) { refusedMessage = r.message; });
  EXPECT_EQ(refusedMessage, "Client::SendCommand() failed");
  EXPECT_FALSE(none.IsConnected());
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
  EXPECT_EQ(client_->Init(std::nullopt, sock::ProxyParams(), "", "", "", 0, false, false), 1);
  EXPECT_NE(client_->GetSignals(), nullptr);
  client_->Destroy();
  client_->Destroy();
  EXPECT_EQ(client_->GetSignals(), nullptr);

  MediaClient unowned(NewMutex());
  EXPECT_THROW(unowned.Init(std::nullopt, sock::ProxyParams(), "http://127.0.0.1:1/", "", "", 0, false, false),
               std::bad_weak_ptr);
  EXPECT_EQ(unowned.GetSignals(), nullptr);

  // A writer's exception leaves before anything is sent.
  InitClient();
  VideoEncoderConfiguration invalid;
  invalid.Encoding = static_cast<VIDEOENCODING>(9);
  EXPECT_THROW(client_->SetVideoEncoderConfigurationFuture(invalid), std::runtime_error);
  EXPECT_EQ(client_->GetSignals()->SetVideoEncoderConfiguration->PendingFutures(), 0u);
  EXPECT_EQ(camera_.RequestCount(), 0u);

  // An empty callback sends nothing.
  EXPECT_FALSE(client_->GetProfilesCallback(nullptr).IsConnected());
  EXPECT_EQ(camera_.RequestCount(), 0u);

  // While the holder exists the signals keep the client alive.
  std::weak_ptr<MediaClient> weak = client_;
  client_.reset();
  EXPECT_FALSE(weak.expired());
  weak.lock()->Destroy();
  EXPECT_TRUE(weak.expired());
  client_ = std::make_shared<MediaClient>(NewMutex());
}

TEST_F(MediaClientTest, ResponsesCopyTheirDataAndShareTheClient) {
  InitClient();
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
  EXPECT_EQ(client_.use_count(), before);
  const GetStreamUriResponse error(client_, {}, 0, "bad");
  EXPECT_FALSE(error.mediauri_);
}

}  // namespace
}  // namespace onvif::media
