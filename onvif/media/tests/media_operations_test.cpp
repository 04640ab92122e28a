// The media client's table-driven tests, over all 68 rows of operations.def: the operation table
// (numbers, actions, header flags), every request body checked with the offline schema validator,
// and the three call styles of every operation against the fake camera.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "onvif/media/media_signals.hpp"
#include "onvif/media/tests/media_client_fixture.hpp"
#include "testing/onvif_media_replies.hpp"

namespace onvif::media {
namespace {

using ::testing::HasSubstr;
using testing_support::CameraRequest;

// The configurations of the sample profile, which carry every member their schema requires.
template <class T>
T FromProfile(const char* local) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(testing_support::MediaProfileXml(1).c_str()));
  const pugi::xml_node node =
      document.find_node([local](const pugi::xml_node& n) { return StripNamespacePrefix(n.name()) == local; });
  EXPECT_TRUE(node) << local;
  return T(node);
}

// The arguments of each Request shape for the table-driven tests.
#define TEST_ARGS_NOARGS()
#define TEST_ARGS_TOKEN(Name) std::string("tok&1")
#define TEST_ARGS_OPTIONS() std::optional<std::string>("cfg"), std::optional<std::string>("prof")
#define TEST_ARGS_BINDING() std::string("prof"), std::string("cfg")
#define TEST_ARGS_CREATE() std::string("Front"), std::optional<std::string>("P9")
#define TEST_ARGS_SETTER(Type) FromProfile<::onvif::Type>(#Type)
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

// The case hooks are plain function pointers (the lambdas capture nothing), so that each row
// instantiates only what its own response type needs.
struct OperationCase {
  std::string name;
  std::string body;
  std::string children;
  int expected;  // payload values a reply with `children` gives; -1 without payload
  // The future style: a poll that gives the message and payload count once the future is ready.
  using Poll = std::function<std::optional<std::pair<std::string, int>>()>;
  Poll (*future)(MediaClient&);
  void (*callback)(MediaClient&, std::function<void(const std::string&, int)>);
  void (*fireAndForget)(MediaClient&);
};

std::vector<OperationCase> AllOperations() {
  std::vector<OperationCase> cases;
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)                                                  \
  cases.push_back(OperationCase{                                                                                 \
      #Operation, MediaClient::Operation##Body(TEST_ARGS_##Request), TEST_CHILDREN_##Payload(__VA_ARGS__),       \
      std::string(TEST_CHILDREN_##Payload(__VA_ARGS__)).empty() ? -1 : (std::string(#Payload) == "ONE" ? 1 : 2), \
      [](MediaClient& client) -> OperationCase::Poll {                                                           \
        auto future =                                                                                            \
            std::make_shared<std::future<Operation##Response>>(client.Operation##Future(TEST_ARGS_##Request));   \
        return [future]() -> std::optional<std::pair<std::string, int>> {                                        \
          if (future->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;       \
          const Operation##Response response = future->get();                                                    \
          return std::make_pair(response.message, TEST_COUNT_##Payload(__VA_ARGS__));                            \
        };                                                                                                       \
      },                                                                                                         \
      [](MediaClient& client, std::function<void(const std::string&, int)> done) {                               \
        client.Operation##Callback(TEST_ARGS_C_##Request[done](const Operation##Response& response) {            \
          done(response.message, TEST_COUNT_##Payload(__VA_ARGS__));                                             \
        });                                                                                                      \
      },                                                                                                         \
      [](MediaClient& client) { client.Operation(TEST_ARGS_##Request); }});
#include "onvif/media/operations.def"
  return cases;
}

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
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)                                 \
  EXPECT_EQ(signals->Operation->operation(), count++) << #Operation;                            \
  EXPECT_EQ(signals->Operation->action(), "http://www.onvif.org/ver10/media/wsdl/" #Operation); \
  EXPECT_TRUE(signals->Operation->authenticate());                                              \
  EXPECT_FALSE(signals->Operation->addressing());                                               \
  EXPECT_EQ(signals->Operation->client(), client_);                                             \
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
    files.push_back(
        onvif_test::WriteTempFile(client_->BuildEnvelope(false, false, "", {}, "", c.body), "_" + c.name + ".xml"));
    list += files.back() + "\n";
  }
  const std::string listPath = onvif_test::WriteTempFile(list, ".txt");
  int status = 0;
  // The schema set is derived once for all 68 runs (the validator's ONVIF_SCHEMA switch).
  const std::string shared = std::filesystem::path(onvif_test::ValidatorPath()).parent_path().string();
  const std::string invalid =
      onvif_test::RunCommand("dir=$(mktemp -d) && python3 '" + shared +
                                 "/tools/derive.py' \"$dir\" >/dev/null && ONVIF_SCHEMA=\"$dir/all.xsd\" "
                                 "xargs -P 3 -I{} sh -c \"'" +
                                 onvif_test::ValidatorPath() + "' '{}' >/dev/null 2>&1 || basename '{}'\" < '" +
                                 listPath + "'; rm -rf \"$dir\"",
                             status);
  for (const std::string& path : files) std::filesystem::remove(path);
  std::filesystem::remove(listPath);
  EXPECT_EQ(files.size(), 68u);
  EXPECT_EQ(invalid, "") << "bodies the schema rejects";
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

}  // namespace
}  // namespace onvif::media
