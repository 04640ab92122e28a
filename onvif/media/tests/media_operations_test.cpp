// The media client's table-driven tests, over all 68 rows of operations.def: the operation table
// (numbers, actions, header flags), every request body checked with the offline schema validator,
// and the three call styles of every operation against the fake camera.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "onvif/media/media_signals.hpp"
#include "onvif/media/tests/media_client_fixture.hpp"
#include "onvif/media/tests/media_operation_cases.hpp"

namespace onvif::media {
namespace {

using ::testing::HasSubstr;
using testing_support::CameraRequest;

// Every row, in table order (byte-wise order of the names).
std::vector<OperationCase> AllOperations() {
  std::vector<OperationCase> cases = OperationsWithoutPayload();
  for (std::vector<OperationCase> (*part)() : {&OperationsWithOneValue, &OperationsWithList}) {
    std::vector<OperationCase> more = part();
    std::move(more.begin(), more.end(), std::back_inserter(cases));
  }
  std::sort(cases.begin(), cases.end(), [](const OperationCase& a, const OperationCase& b) { return a.name < b.name; });
  return cases;
}

// What the table test reads of one signal, taken by one small function per row.
struct SignalSettings {
  const char* name;
  std::int32_t operation;
  std::string action;
  bool authenticate;
  bool addressing;
  std::shared_ptr<Client> client;
  std::size_t pending;
};

template <class T>
SignalSettings SettingsOf(const char* name, const OperationSignal<T>& signal) {
  return SignalSettings{name,
                        signal.operation(),
                        signal.action(),
                        signal.authenticate(),
                        signal.addressing(),
                        signal.client(),
                        signal.PendingFutures() + signal.PendingCallbacks()};
}

std::vector<SignalSettings> AllSignalSettings(const MediaClient::Signals& signals) {
  static constexpr SignalSettings (*kRows[])(const MediaClient::Signals&) = {
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) \
  [](const MediaClient::Signals& s) { return SettingsOf(#Operation, *s.Operation); },
#include "onvif/media/operations.def"
  };
  std::vector<SignalSettings> settings;
  for (SignalSettings (*row)(const MediaClient::Signals&) : kRows) settings.push_back(row(signals));
  return settings;
}

TEST_F(MediaClientTest, OperationTableNumbersActionsAndFlags) {
  EXPECT_EQ(static_cast<int>(MediaOperation::GetAudioDecoderConfiguration), 11);
  EXPECT_EQ(static_cast<int>(MediaOperation::GetAudioDecoderConfigurationOptions), 12);
  EXPECT_EQ(static_cast<int>(MediaOperation::GetAudioDecoderConfigurations), 13);
  EXPECT_EQ(static_cast<int>(MediaOperation::GetProfiles), 36);
  EXPECT_EQ(static_cast<int>(MediaOperation::GetVideoSourceConfiguration), 44);
  EXPECT_EQ(static_cast<int>(MediaOperation::GetVideoSources), 48);
  EXPECT_EQ(kMediaOperationCount, 68);

  EXPECT_EQ(client_->signals(), nullptr);
  InitClient();
  const MediaClient::Signals* signals = client_->signals();
  ASSERT_NE(signals, nullptr);
  int count = 0;
  for (const SignalSettings& signal : AllSignalSettings(*signals)) {
    EXPECT_EQ(signal.operation, count++) << signal.name;
    EXPECT_EQ(signal.action, std::string("http://www.onvif.org/ver10/media/wsdl/") + signal.name);
    EXPECT_TRUE(signal.authenticate);
    EXPECT_FALSE(signal.addressing);
    EXPECT_EQ(signal.client, client_);
    EXPECT_EQ(signal.pending, 0u);
  }
  EXPECT_EQ(count, 68);
}

TEST_F(MediaClientTest, EveryRequestBodyIsSchemaValid) {
  ASSERT_TRUE(std::filesystem::exists(onvif_test::ValidatorPath())) << "missing " << onvif_test::ValidatorPath();
  // One file per operation, named after it; the validator runs three at a time.
  std::vector<std::string> files;
  std::string list;
  for (const OperationCase& c : AllOperations()) {
    files.push_back(
        onvif_test::WriteTempFile(client_->BuildEnvelope(false, false, "", {}, "", c.body), "_" + c.name + ".xml"));
    list += files.back() + "\n";
  }
  const std::string list_path = onvif_test::WriteTempFile(list, ".txt");
  int status = 0;
  // The schema set is derived once for all 68 runs (the validator's ONVIF_SCHEMA switch).
  const std::string validator_dir = std::filesystem::path(onvif_test::ValidatorPath()).parent_path().string();
  const std::string invalid =
      onvif_test::RunCommand("dir=$(mktemp -d) && python3 '" + validator_dir +
                                 "/derive.py' \"$dir\" >/dev/null && ONVIF_SCHEMA=\"$dir/all.xsd\" "
                                 "xargs -P 3 -I{} sh -c \"'" +
                                 onvif_test::ValidatorPath() + "' '{}' >/dev/null 2>&1 || basename '{}'\" < '" +
                                 list_path + "'; rm -rf \"$dir\"",
                             status);
  for (const std::string& path : files) std::filesystem::remove(path);
  std::filesystem::remove(list_path);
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
    std::optional<std::pair<std::string, int>> from_future;
    const auto called = std::make_shared<std::optional<std::pair<std::string, int>>>();
    c.callback(*client_, [called](const std::string& message, int count) { called->emplace(message, count); });
    c.fireAndForget(*client_);
    ASSERT_TRUE(Pump([&] {
      if (!from_future) from_future = poll->Poll();
      return from_future && *called && camera_.RequestCount() == before + 3;
    }));
    EXPECT_EQ(from_future->first, "");
    EXPECT_EQ(from_future->second, c.expected);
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
