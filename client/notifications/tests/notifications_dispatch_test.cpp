// The dispatcher's rules for pushed messages, with frames handed to it directly as the receive loop
// would: absent fields, missing required parts, list elements, bad bodies, the error flag, where a
// frame's pointers point and the JPEG tables. Bodies are written by flatc from JSON (pushed_rows.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>
#include <boost/asio/io_context.hpp>

#include "client/notifications/tests/pushed_rows.hpp"
#include "testing/recording_client.hpp"

namespace tavorin::client {
namespace {

using testing_support::RecordingClient;
using Lines = std::vector<std::string>;

// A recording client whose dispatcher the test calls directly, as the receive loop would.
class DirectClient : public RecordingClient {
 public:
  explicit DirectClient(boost::asio::io_context& io,
                        std::shared_ptr<lockscope::Mutex> mutex = std::make_shared<lockscope::Mutex>("DirectClient"))
      : RecordingClient(io, mutex), mutex_(std::move(mutex)) {}

  // The body is placed so that it starts `misalign` bytes past an 8-byte boundary (12 is where the
  // receive buffer puts it behind the header).
  std::vector<std::string> Dispatch(std::uint16_t type, const std::string& body, bool error = false,
                                    std::size_t misalign = 12, bool compressed = false) {
    ClearLines();
    storage_.assign((body.size() + misalign) / 8 + 2, 0);
    auto* at = reinterpret_cast<std::uint8_t*>(storage_.data()) + misalign;
    std::copy(body.begin(), body.end(), at);
    std::lock_guard<lockscope::Mutex> lock(*mutex_);
    HandleMessage(error, compressed, type, 0, body.empty() ? nullptr : at, body.size());
    return Lines();
  }
  const std::uint8_t* BodyStart(std::size_t misalign = 12) const {
    return reinterpret_cast<const std::uint8_t*>(storage_.data()) + misalign;
  }

  // Where the H264 frame's lists and payload pointed.
  const std::uint8_t* extradata = nullptr;
  const std::uint8_t* payload = nullptr;
  void H264Frame(std::uint64_t number0, std::uint64_t number1, std::uint64_t number2, bool keyframe,
                 std::uint64_t number4, std::int64_t number5, float value6, const std::uint8_t* extra,
                 std::uint64_t extraSize, const std::int32_t* values, std::uint64_t valuesCount,
                 const std::uint8_t* data, std::uint64_t dataSize) override {
    extradata = extra;
    payload = data;
    RecordingClient::H264Frame(number0, number1, number2, keyframe, number4, number5, value6, extra, extraSize, values,
                               valuesCount, data, dataSize);
  }

 private:
  std::shared_ptr<lockscope::Mutex> mutex_;
  std::vector<std::uint64_t> storage_;
};

class PushedMessages : public ::testing::Test {
 protected:
  PushedMessages() : client_(std::make_shared<DirectClient>(io_)) {}
  ~PushedMessages() override { client_->Destroy(); }

  std::vector<std::string> Dispatch(std::uint16_t type, const std::string& body, bool error = false) {
    return client_->Dispatch(type, body, error);
  }

  // Dispatches every row's body and compares the lines with the row's.
  void ExpectRows(std::span<const PushRow> rows, bool error = false) {
    const auto bodies = PushBodies(rows);
    ASSERT_EQ(bodies.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(Dispatch(rows[i].type, bodies[i], error),
                rows[i].line.empty() ? Lines{} : Lines{std::string(rows[i].line)})
          << rows[i].type << " " << rows[i].json;
    }
  }

  boost::asio::io_context io_;
  std::shared_ptr<DirectClient> client_;
};

TEST_F(PushedMessages, AbsentFieldsPassTheirDefaults) {
  static constexpr PushRow kRows[] = {
      // The analytics and classified-audio kinds default their format to 1.
      {8013, "MetadataFrame", "{}", "MetadataFrame(0, 0, 0, 0, 0, 0, null, 1, [])", ""},
      {8066, "ObjectDetectorFrame", "{}", "ObjectDetectorFrame(0, 0, 0, 0, 0, 0, null, 1, [])", ""},
      {8132, "CoralDetectorFrame", "{}", "CoralDetectorFrame(0, 0, 0, 0, 0, 0, null, 1, [])", ""},
      {8153, "WhisperFrame", "{}", "WhisperFrame(0, 0, 0, 0, 0, 0, null, 1, [])", ""},
      {8155, "AudioClassificationFrame", "{}", "AudioClassificationFrame(0, 0, 0, 0, 0, 0, null, 1, [])", ""},
      {8054, "H265Frame", "{}", "H265Frame(0, 0, 0, false, 0, 0, 0, null, false, null, [])", ""},
      {8012, "JpegFrame", "{}", "JPEGFrame(0, 0, 0, 0, 0, 0, null, 0, 0, 0, 0, 0, 0, null, null, [])", ""},
      {8123, "FileStatistics", "{}", "FileStatistics({0, []})"},
      {8011, "HardwareStats", "{}", "HardwareStats(0, [], 0, 0, 0, [])"},
      {8022, "ServerMessage8022", "{}", "ServerMessage8022(0, -)"},
      {8042, "ServerMessage8042", "{}", "ServerMessage8042(0, 0, -, -)"},
      {8101, "ServerMessage8101", R"({"token": 5, "text_1": ""})", R"(ServerMessage8101(5, "", 0, 0, 0, 0, -, -))"},
      {8137, "ServerMessage8137", "{}", "ServerMessage8137(0, 0, false, -, -)"},
      {8116, "ServerMessage8116", "{}", R"(ServerMessage8116("", false, 0, ""))"},
      {8067, "ServerMessage8067", R"({"number_0": 1, "entries_1": [{"number_0": 2, "pairs_1": []}]})",
       "ServerMessage8067(1, [{2, []}])"},
      {8076, "ServerMessage8076", "{}", "ServerMessage8076([])"},
      {8124, "ServerMessage8124", "{}", R"(ServerMessage8124(0, "", [], 0, 0))"},
      {8001, "DiscoveryHello", R"({"addresses": ["a"]})", R"(DiscoveryHello(["a"], []))"},
  };
  ExpectRows(kRows);
}

TEST_F(PushedMessages, RequiredPartsMissingRaiseNothing) {
  static constexpr PushRow kRows[] = {
      {8039, "LogMessage", "{}", ""},
      {8037, "RecordingLogMessage", "{}", ""},
      {8031, "RecordingJobLogMessage", "{}", ""},
      {8034, "RecordingJobSourceTrackLogMessage", "{}", ""},
      {8038, "RecordingTrackLogMessage", "{}", ""},
      {8082, "PluginLogMessage", "{}", ""},
      {8001, "DiscoveryHello", "{}", ""},
      {8015, "ServerMessage8015", "{}", ""},
      {8044, "ServerMessage8044", "{}", ""},
      {8077, "ServerMessage8077", "{}", ""},
      {8078, "ServerMessage8078", "{}", ""},
      {8087, "ServerMessage8087", "{}", ""},
      {8088, "ServerMessage8088", "{}", ""},
      {8089, "ServerMessage8089", "{}", ""},
      {8098, "ServerMessage8098", "{}", ""},
      {8100, "ServerMessage8100", "{}", ""},
      {8101, "ServerMessage8101", "{}", ""},
      {8117, "ServerMessage8117", "{}", ""},
      {8133, "ServerMessage8133", "{}", ""},
      // A required part inside a required sub-table: the log table without its text.
      {8037, "RecordingLogMessage", R"({"token": 37, "message": {"number": 1, "kind": 2}})", ""},
      // A device table without its first text is dropped; with that text present and empty it is delivered.
      {8133, "ServerMessage8133", R"({"entry_0": {"token": 1}})", ""},
      {8133, "ServerMessage8133",
       R"({"entry_0": {"text_1": "", "text_2": "", "text_3": "", "pairs_5": [], "entries_6": []}})",
       R"(ServerMessage8133({0, "", "", "", false, [], [], 0}))"},
  };
  ExpectRows(kRows);
}

TEST_F(PushedMessages, ListElementsFollowTheirSkipRules) {
  // The 64-bit field 6 reaches the entry as its low 32 bits.
  static constexpr PushRow kRows[] = {
      {8011, "HardwareStats",
       R"({"number_0": 1, "entries_1": [{"text_0": "kept", "value_1": 0.5, "id": "id"}, {"text_0": "no id"},
                                        {"id": "no text"}],
           "entries_5": [{"text_0": "no name", "number_2": 1, "number_3": 2, "number_4": 3, "number_5": 4,
                          "number_6": 4294967303}, {"name": "no first text"}]})",
       R"(HardwareStats(1, [{"id", "kept", 0.5, 0, 0, 0, []}], 0, 0, 0, [{"no name", "", 1, 2, 3, 4, 7}]))"},
  };
  ExpectRows(kRows);
}

TEST_F(PushedMessages, OptionalsOf8042AreEmptyForZero) {
  // Fields 2 and 3 present, holding 0 (flatc leaves a default value out unless told to write it).
  std::string error;
  const auto body = testing_support::FlatcBodies(
      {{"ServerMessage8042", R"({"number_0": 1, "track_id": 2, "start": 0, "end": 0})", true}}, error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(Dispatch(8042, body.at(0)), Lines{"ServerMessage8042(1, 2, -, -)"});
}

constexpr const char* kH264 =
    R"({"number_0": 1, "number_1": 2, "number_2": 3, "flag_3": true, "number_4": 4, "number_5": -5, "value_6": 0.5,
        "bytes_7": [1, 2, 3]})";

TEST_F(PushedMessages, BadBodiesRaiseNothing) {
  const std::string garbage = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10";
  std::string error;
  const std::string table = testing_support::FlatcBody("H264Frame", kH264, error);
  ASSERT_EQ(error, "");
  for (const std::uint16_t type : {8000, 8039, 8011, 8123, 8133, 8010, 8012}) {
    EXPECT_EQ(Dispatch(type, ""), Lines{}) << type;
    EXPECT_EQ(Dispatch(type, garbage), Lines{}) << type;
  }
  const std::string frame = testing_support::FrameBody(table);
  EXPECT_EQ(Dispatch(8010, std::string(3, '\0')), Lines{});                 // shorter than the length word
  EXPECT_EQ(Dispatch(8010, std::string(4, '\0')), Lines{});                 // an empty table buffer
  EXPECT_EQ(Dispatch(8010, frame.substr(0, table.size() + 3)), Lines{});    // length beyond the body
  EXPECT_EQ(Dispatch(8010, testing_support::FrameBody(garbage)), Lines{});  // a table that fails verification
  EXPECT_EQ(Dispatch(8010, frame),
            Lines{"H264Frame(1, 2, 3, true, 4, -5, 0.5, [1, 2, 3], null, [])"});  // the sound one
}

TEST_F(PushedMessages, ErrorFlagIsLookedAtWhereTheMessageSaysSo) {
  constexpr const char* kVideo =
      R"({"number_0": 1, "number_1": 2, "number_2": 3, "number_4": 4, "number_5": -5, "value_6": 0.5, "bytes_7": []})";
  constexpr const char* kAudio =
      R"({"number_0": 10, "number_1": 11, "number_2": 12, "number_3": 13, "number_4": -14, "value_5": 0.125, "bytes_6": [1]})";
  static constexpr PushRow kRows[] = {
      {8010, "H264Frame", kVideo, "H264Frame(1, 2, 3, false, 4, -5, 0.5, [], null, [])", ""},
      {8013, "MetadataFrame", kVideo, "MetadataFrame(1, 2, 3, 4, -5, 0.5, [], 1, [])", ""},
      {8086, "G726Frame", kAudio, "G726Frame(10, 11, 12, 13, -14, 0.125, [1], [])", ""},
      {8066, "ObjectDetectorFrame", kVideo, "", ""},
      {8132, "CoralDetectorFrame", kVideo, "", ""},
      {8006, nullptr, {}, ""},
      {8039, "LogMessage", R"({"number": 1, "kind": 2, "text": "srv"})", ""},
      {8110, "ServerMessage8110", R"({"flag_0": true})", ""},
  };
  ExpectRows(kRows, true);
  EXPECT_EQ(Dispatch(8119, "anything", true), Lines{"ServerMessage8119()"});
}

TEST_F(PushedMessages, FramePointersPointIntoTheBody) {
  std::string error;
  const std::string table = testing_support::FlatcBody("H264Frame", kH264, error);
  ASSERT_EQ(error, "");
  const std::string body = testing_support::FrameBody(table, "pay");
  const Lines line{"H264Frame(1, 2, 3, true, 4, -5, 0.5, [1, 2, 3], null, [112, 97, 121])"};
  // The usual place of a body in the read buffer needs no copy: the arguments point into it.
  ASSERT_EQ(Dispatch(8010, body), line);
  const std::uint8_t* start = client_->BodyStart();
  EXPECT_GE(client_->extradata, start + 4);
  EXPECT_LT(client_->extradata, start + 4 + table.size());
  EXPECT_EQ(client_->payload, start + 4 + table.size());
  // A body whose table would lie misaligned is read from an aligned copy, with the same values.
  EXPECT_EQ(client_->Dispatch(8010, body, false, 0), line);
  // A compressed frame is read from the inflated bytes.
  std::string deflated(compressBound(body.size()), '\0');
  uLongf deflated_size = deflated.size();
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflated_size,
                      reinterpret_cast<const Bytef*>(body.data()), body.size(), Z_DEFAULT_COMPRESSION),
            Z_OK);
  deflated.resize(deflated_size);
  EXPECT_EQ(client_->Dispatch(8010, deflated, false, 12, true), line);
  // The whole body is the table: the payload is empty and starts just past it.
  ASSERT_EQ(Dispatch(8010, testing_support::FrameBody(table)).size(), 1u);
  EXPECT_EQ(client_->payload, client_->BodyStart() + 4 + table.size());
}

TEST_F(PushedMessages, JpegTablesPassOnlyWithSixtyFourEntries) {
  const auto zeros = [](std::size_t count) {
    std::string list = "[";
    for (std::size_t i = 0; i < count; ++i) list += i == 0 ? "0" : ", 0";
    return list + "]";
  };
  for (const std::size_t size : {0, 63, 64, 65}) {
    std::string error;
    const std::string table = testing_support::FlatcBody(
        "JpegFrame", R"({"bytes_13": )" + zeros(size) + R"(, "bytes_14": )" + zeros(64) + "}", error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(Dispatch(8012, testing_support::FrameBody(table)),
              Lines{std::string("JPEGFrame(0, 0, 0, 0, 0, 0, null, 0, 0, 0, 0, 0, 0, ") +
                    (size == 64 ? "ptr" : "null") + ", ptr, [])"})
        << size;
  }
}

}  // namespace
}  // namespace tavorin::client
