// Pushed messages: media frames, logs, statistics, searches and the numbered notices. Each raises its
// notification with the converted values, through the fake server; the dispatcher's rules for bad
// bodies, absent fields and the error flag are checked by handing frames to it directly. Every body is
// written by flatc from the JSON text of its row (pushed_rows.hpp), never by the maps that read it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>
#include <boost/asio/io_context.hpp>

#include "client/notifications/tests/pushed_rows.hpp"
#include "testing/connected_client.hpp"
#include "testing/fake_server.hpp"
#include "testing/recording_client.hpp"

namespace tavorin::client {
namespace {

using testing_support::FakeServerConfig;
using testing_support::RecordingClient;
using Lines = std::vector<std::string>;

// Every pushed message of this client's share, with values that differ from the defaults, and the line
// its notification must produce: argument order, signedness and the dropped fields show here.
constexpr PushRow kEveryMessage[] = {
    {8116, "ServerMessage8116", R"({"text_0": "alpha", "enabled": true, "state": -3, "status": "ok"})",
     R"(ServerMessage8116("alpha", true, -3, "ok"))"},
    {8110, "ServerMessage8110", R"({"flag_0": true})", "ServerMessage8110(true)"},
    {8000, "ServerMessage8000", R"({"token": 7, "number_1": -8, "number_2": -9})", "ServerMessage8000(7, -8, -9)"},
    {8132, "CoralDetectorFrame",
     R"({"number_0": 1, "number_1": 2, "number_2": 3, "flag_3": true, "number_4": 4, "number_5": -5, "value_6": 0.5, "bytes_7": [1, 2, 3], "number_8": 7})",
     "CoralDetectorFrame(1, 2, 3, 4, -5, 0.5, [1, 2, 3], 7, [9, 8])", std::string_view("\x09\x08", 2)},
    {8001, "DiscoveryHello", R"({"addresses": ["10.0.0.1", "fe80::1"], "scopes": ["scope/a"]})",
     R"(DiscoveryHello(["10.0.0.1", "fe80::1"], ["scope/a"]))"},
    {8087, "ServerMessage8087", R"({"id": "id1", "text_1": "text", "number_2": 5})",
     R"(ServerMessage8087("id1", "text", 5))"},
    {8088, "ServerMessage8088", R"({"id": "id2", "text_1": "more", "number_2": -6})",
     R"(ServerMessage8088("id2", "more", 250))"},
    {8089, "ServerMessage8089", R"({"id": "dev"})", R"(ServerMessage8089("dev"))"},
    {8125, "ServerMessage8125", R"({"text_0": "note"})", R"(ServerMessage8125("note"))"},
    {8123, "FileStatistics",
     R"({"time": 1765670400, "files": [{"number_0": 7, "number_1": 2147483648, "number_2": 5}, {"number_0": 9, "number_2": 1}]})",
     "FileStatistics({1765670400, [{7, 2147483648, 5}, {9, 0, 1}]})"},
    {8058, "FindMotionEnd", R"({"token": 11, "number_1": -12})", "FindMotionEnd(11, -12)"},
    {8060, "FindMotionProgress", R"({"token": 13, "progress": 0.25})", "FindMotionProgress(13, 0.25)"},
    {8059, "FindMotionResult", R"({"token": 14, "start": 15, "end": 16})", "FindMotionResult(14, 15, 16)"},
    {8061, "FindObjectEnd", R"({"token": 17, "number_1": -18})", "FindObjectEnd(17, -18)"},
    {8063, "FindObjectProgress", R"({"token": 19, "progress": 0.75})", "FindObjectProgress(19, 0.75)"},
    {8062, "FindObjectResult",
     R"({"token": 20, "start": 21, "end": 22, "number_3": 23, "id": 24, "number_5": 25, "value_6": 1.5, "value_7": 2.5, "value_8": 3.5, "value_9": 4.5})",
     "FindObjectResult(20, 21, 22, 23, 24, 25, 1.5, 2.5, 3.5, 4.5)"},
    {8086, "G726Frame",
     R"({"number_0": 10, "number_1": 11, "number_2": 12, "number_3": 13, "number_4": -14, "value_5": 0.125, "bytes_6": [1]})",
     "G726Frame(10, 11, 12, 13, -14, 0.125, [1], [])", std::string_view("", 0)},
    {8117, "ServerMessage8117", R"({"text_0": "x"})", R"(ServerMessage8117("x"))"},
    {8006, nullptr, {}, "ServerMessage8006()"},
    {8073, "ServerMessage8073", R"({"text_0": "t73"})", R"(ServerMessage8073("t73"))"},
    {8074, "ServerMessage8074", R"({"time": -1, "state": 2, "message": "m"})", R"(ServerMessage8074(-1, 2, "m"))"},
    {8054, "H265Frame",
     R"({"number_0": 1, "number_1": 2, "number_2": 3, "flag_3": true, "number_4": 4, "number_5": -5, "value_6": 0.5, "bytes_7": [], "flag_8": true, "list_9": [-1]})",
     "H265Frame(1, 2, 3, true, 4, -5, 0.5, [], true, [-1], [1])", std::string_view("\x01", 1)},
    {8010, "H264Frame",
     R"({"number_0": 1, "number_1": 2, "number_2": 3, "number_4": 4, "number_5": -5, "value_6": 0.5, "bytes_7": [1, 2, 3], "list_8": [-1, 2]})",
     "H264Frame(1, 2, 3, false, 4, -5, 0.5, [1, 2, 3], [-1, 2], [255, 0])", std::string_view("\xff\x00", 2)},
    {8011, "HardwareStats",
     R"({"number_0": 3, "entries_1": [{"text_0": "GPU", "value_1": 0.5, "value_2": 1.5, "value_3": 99.25, "id": "gpu0", "number_5": 1, "list_6": [{"number_0": 4, "number_1": 1, "number_2": 2, "number_3": 3, "number_4": 5000000000}]}], "value_2": 0.75, "number_3": 11, "number_4": 12, "entries_5": [{"text_0": "eth0", "name": "Ethernet", "number_2": 1, "number_3": 2, "number_4": 3, "number_5": 4, "number_6": 5}]})",
     R"(HardwareStats(3, [{"gpu0", "GPU", 0.5, 1.5, 99.25, 1, [{4, 1, 2, 3, 5000000000}]}], 0.75, 11, 12, [{"eth0", "Ethernet", 1, 2, 3, 4, 5}]))"},
    {8128, "ServerMessage8128",
     R"({"items_0": [{"name": "relay", "list_1": [{"number_0": 1, "text_1": "in1"}], "inputs": [{"number_0": 2, "state": 3, "flag_2": true}], "outputs": []}]})",
     R"(ServerMessage8128([{"relay", [{1, "in1"}], [{2, 3, true, false}], []}]))"},
    {8130, "ServerMessage8130", R"({"text_0": "a", "number_1": -1, "flag_2": true})",
     R"(ServerMessage8130("a", -1, true))"},
    {8131, "ServerMessage8131", R"({"text_0": "b", "number_1": 2})", R"(ServerMessage8131("b", 2, false))"},
    {8129, "ServerMessage8129", R"({"state": 3, "message": "typed"})", R"(ServerMessage8129(3, "typed"))"},
    {8012, "JpegFrame",
     R"({"number_0": 1, "number_1": 2, "number_2": 3, "number_3": 4, "number_4": -5, "value_5": 0.5, "bytes_6": [1, 2], "number_7": 7, "number_8": 8, "byte_9": 9, "byte_10": 10, "byte_11": 11, "byte_12": 12, "bytes_13": [5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], "bytes_14": [6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]})",
     "JPEGFrame(1, 2, 3, 4, -5, 0.5, [1, 2], 7, 8, 9, 10, 11, 12, ptr, null, [16])", std::string_view("\x10", 1)},
    {8075, "ServerMessage8075", R"({"number_0": -75})", "ServerMessage8075(-75)"},
    {8104, "ServerMessage8104", R"({"number_0": -104})", "ServerMessage8104(-104)"},
    {8098, "ServerMessage8098", R"({"text_0": "p1", "text_1": "p2", "number_2": 1, "number_3": 2})",
     R"(ServerMessage8098("p1", "p2", 1, 2))"},
    {8099, "ServerMessage8099", R"({"text_0": "a", "text_1": "b"})", R"(ServerMessage8099("a", "b"))"},
    {8100, "ServerMessage8100", R"({"text_0": "c"})", R"(ServerMessage8100("c"))"},
    {8101, "ServerMessage8101",
     R"({"token": 5, "text_1": "prof", "number_2": 1, "number_3": 2, "number_4": 3, "number_5": 4, "part_6": {"byte_0": 1, "byte_1": 2, "byte_2": 3, "number_3": 4}, "part_7": {"number_0": 9}})",
     R"(ServerMessage8101(5, "prof", 1, 2, 3, 4, {1, 2, 3, 4}, 9))"},
    {8013, "MetadataFrame",
     R"({"number_0": 1, "number_1": 2, "number_2": 3, "flag_3": true, "number_4": 4, "number_5": -5, "value_6": 0.5, "bytes_7": [], "number_8": 2})",
     "MetadataFrame(1, 2, 3, 4, -5, 0.5, [], 2, [97, 98])", std::string_view("ab", 2)},
    {8126, "ServerMessage8126", R"({"list_0": [-1, 2]})", "ServerMessage8126([-1, 2])"},
    {8051, "ServerMessage8051",
     R"({"token": 1, "number_1": 2, "number_2": 3, "number_3": 4, "text_4": "x", "text_5": "y", "text_6": "z"})",
     R"(ServerMessage8051(1, 2, 3, 4, "x", "y", "z"))"},
    {8052, "ServerMessage8052",
     R"({"token": 5, "number_1": 6, "number_2": 7, "number_3": 8, "text_4": "u", "text_5": "v", "text_6": "w"})",
     R"(ServerMessage8052(5, 6, 7, 8, "u", "v", "w"))"},
    {8014, "Mpeg4Frame",
     R"({"number_0": 1, "number_1": 2, "number_2": 3, "flag_3": true, "number_4": 4, "number_5": -5, "value_6": 0.5, "bytes_7": [2]})",
     "MPEG4Frame(1, 2, 3, true, 4, -5, 0.5, [2], [])", std::string_view("", 0)},
    {8097, "ServerMessage8097", R"({"state": 4, "message": "s"})", R"(ServerMessage8097(4, "s"))"},
    {8015, "ServerMessage8015",
     R"({"number_0": -15, "codec_entry": {"id": 1, "codec": "MPEG4", "parameters": "params", "timestamp": 3}})",
     R"(ServerMessage8015(-15, 1, 2, "params", 3))"},
    {8120, "ServerMessage8120", R"({"token": 6, "text_1": "n1", "text_2": "n2", "number_3": 7, "text_4": "n3"})",
     R"(ServerMessage8120(6, "n1", "n2", 7, "n3"))"},
    {8121, "ServerMessage8121", R"({"token": 121})", "ServerMessage8121(121)"},
    {8122, "ServerMessage8122", R"({"token": 122, "number_1": -2, "status": "st"})",
     R"(ServerMessage8122(122, -2, "st"))"},
    {8066, "ObjectDetectorFrame",
     R"({"number_0": 1, "number_1": 2, "number_2": 3, "number_4": 4, "number_5": -5, "value_6": 0.5, "bytes_7": [1], "number_8": 9})",
     "ObjectDetectorFrame(1, 2, 3, 4, -5, 0.5, [1], 9, [])", std::string_view("", 0)},
    {8077, "ServerMessage8077",
     R"({"number_0": 1, "number_1": 2, "number_2": 3, "item_3": {"number_0": 4, "number_1": 5, "value_2": 0.5, "value_3": 1.5, "value_4": 2.5, "value_5": 3.5, "value_6": 4.5}, "number_4": 6})",
     "ServerMessage8077(1, 2, 6, 3, 4, 5, 0.5, 1.5, 2.5, 3.5, 4.5)"},
    {8079, "ServerMessage8079",
     R"({"number_0": 1, "number_1": 2, "number_2": 3, "number_3": 4, "number_4": 5, "number_5": 6, "number_6": 7})",
     "ServerMessage8079(1, 2, 6, 7, 3, 4, 5)"},
    {8078, "ServerMessage8078",
     R"({"number_0": 1, "number_1": 2, "number_2": 3, "item_3": {"number_0": 4, "number_1": 5, "value_2": 0.5, "value_3": 1.5, "value_4": 2.5, "value_5": 3.5, "value_6": 4.5}, "number_4": 6})",
     "ServerMessage8078(1, 2, 6, 3, 4, 5, 0.5, 1.5, 2.5, 3.5, 4.5)"},
    {8076, "ServerMessage8076", R"({"text_list_0": ["a", "b"]})", R"(ServerMessage8076(["a", "b"]))"},
    {8085, "PcmuFrame",
     R"({"number_0": 10, "number_1": 11, "number_2": 12, "number_3": 13, "number_4": -14, "value_5": 0.125, "bytes_6": [1]})",
     "PCMUFrame(10, 11, 12, 13, -14, 0.125, [1], [117])", std::string_view("u", 1)},
    {8154, "PcmaFrame",
     R"({"number_0": 10, "number_1": 11, "number_2": 12, "number_3": 13, "number_4": -14, "value_5": 0.125, "bytes_6": [1]})",
     "PCMAFrame(10, 11, 12, 13, -14, 0.125, [1], [97])", std::string_view("a", 1)},
    {8082, "PluginLogMessage", R"({"token": 82, "message": {"number": 1, "kind": 2, "text": "plug"}})",
     R"(PluginLogMessage(82, 1, 2, "plug"))"},
    {8022, "ServerMessage8022", R"({"token": 22, "active_job": {"token": 23}})", "ServerMessage8022(22, 23)"},
    {8034, "RecordingJobSourceTrackLogMessage",
     R"({"recording_token": 1, "job_token": 2, "source_token": 3, "token": 4, "message": {"number": 5, "kind": 6, "text": "src"}})",
     R"(RecordingJobSourceTrackLogMessage(1, 2, 3, 4, 5, 6, "src"))"},
    {8031, "RecordingJobLogMessage",
     R"({"recording_token": 1, "token": 2, "message": {"number": 3, "kind": 4, "text": "job"}})",
     R"(RecordingJobLogMessage(1, 2, 3, 4, "job"))"},
    {8037, "RecordingLogMessage", R"({"token": 37, "message": {"number": 1, "kind": 2, "text": "rec"}})",
     R"(RecordingLogMessage(37, 1, 2, "rec"))"},
    {8067, "ServerMessage8067",
     R"({"number_0": 67, "entries_1": [{"number_0": 1, "pairs_1": [{"number_0": 2, "number_1": 3}, {"number_0": 4, "number_1": 5}]}, {"number_0": 6, "pairs_1": []}]})",
     "ServerMessage8067(67, [{1, [{2, 3}, {4, 5}]}, {6, []}])"},
    {8038, "RecordingTrackLogMessage",
     R"({"recording_token": 38, "id": -1, "message": {"number": 1, "kind": 2, "text": "trk"}})",
     R"(RecordingTrackLogMessage(38, -1, 1, 2, "trk"))"},
    {8148, "ServerMessage8148", R"({"schedule_token": 1, "node_token": 2, "flag_2": true})",
     "ServerMessage8148(2, 1, true)"},
    {8039, "LogMessage", R"({"number": 1, "kind": 2, "text": "srv"})", R"(ServerLogMessage(1, 2, "srv"))"},
    {8135, "ServerMessage8135", R"({"number_0": -135, "flag_1": true})", "ServerMessage8135(-135, true)"},
    {8134, "ServerMessage8134", R"({"number_0": -134})", "ServerMessage8134(-134)"},
    {8133, "ServerMessage8133",
     R"({"entry_0": {"token": 1, "text_1": "t1", "text_2": "t2", "text_3": "t3", "flag_4": true, "pairs_5": [{"number_0": 2, "byte_1": 1}], "entries_6": [{"number_0": 3, "value_2": {"value": 0.5}, "flag_3": {"value": true}}], "number_7": 4}})",
     R"(ServerMessage8133({1, "t1", "t2", "t3", true, [{2, true}], [{3, false, 0.5, true}], 4}))"},
    {8136, "ServerMessage8136", R"({"number_0": -136, "index": 7, "flag_2": true})",
     "ServerMessage8136(-136, 7, true)"},
    {8137, "ServerMessage8137",
     R"({"number_0": 1, "number_1": 2, "byte_2": 1, "value_3": {"value": 0.5}, "flag_4": {"value": false}})",
     "ServerMessage8137(1, 2, true, 0.5, false)"},
    {8119, nullptr, {}, "ServerMessage8119()"},
    {8141, "ServerMessage8141", R"({"text_0": "t141"})", R"(ServerMessage8141("t141"))"},
    {8042, "ServerMessage8042", R"({"number_0": -42, "track_id": 3, "start": 4, "end": 5})",
     "ServerMessage8042(-42, 3, 4, 5)"},
    {8044, "ServerMessage8044",
     R"({"token": 44, "number_1": 2, "blocks_2": [{"word_0": 506097522914230528, "word_1": 1084818905618843912}]})",
     "ServerMessage8044(44, 2, [[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]])"},
    {8127, "ServerMessage8127", R"({"enabled": true})", "ServerMessage8127(true)"},
    {8124, "ServerMessage8124", R"({"number_0": 1, "text_1": "t", "bytes_2": [1, 2], "byte_3": 3, "number_4": 4})",
     R"(ServerMessage8124(1, "t", [1, 2], 3, 4))"},
    {8153, "WhisperFrame",
     R"({"number_0": 10, "number_1": 11, "number_2": 12, "number_3": 13, "number_4": -14, "value_5": 0.125, "bytes_6": [1], "number_7": 3})",
     "WhisperFrame(10, 11, 12, 13, -14, 0.125, [1], 3, [122])", std::string_view("z", 1)},
    {8155, "AudioClassificationFrame",
     R"({"number_0": 10, "number_1": 11, "number_2": 12, "number_3": 13, "number_4": -14, "value_5": 0.125, "bytes_6": [1], "number_7": 4})",
     "AudioClassificationFrame(10, 11, 12, 13, -14, 0.125, [1], 4, [])", std::string_view("", 0)},
    {8112, "ServerMessage8112", R"({"number_0": 1, "number_1": -2, "number_2": 3})", "ServerMessage8112(1, -2, 3)"},
};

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
    if (!body.empty()) std::memcpy(at, body.data(), body.size());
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

// A recording client on one io thread and a server that pushes messages right after the upgrade.
class PushedMessagesFromServer : public testing_support::ConnectedClientTest<RecordingClient> {
 protected:
  PushedMessagesFromServer() : ConnectedClientTest("RecordingClient", 1) {}
};

TEST_F(PushedMessagesFromServer, EveryMessageRaisesItsNotificationWithTheConvertedValues) {
  const std::span<const PushRow> rows = kEveryMessage;
  const auto bodies = PushBodies(rows);
  ASSERT_EQ(bodies.size(), rows.size());
  FakeServerConfig config;
  Lines expected;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    config.pushes.emplace_back(rows[i].type, bodies[i]);
    expected.emplace_back(rows[i].line);
  }
  Start(config);
  EXPECT_EQ(client_->WaitForLines(expected.size()), expected);
}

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
