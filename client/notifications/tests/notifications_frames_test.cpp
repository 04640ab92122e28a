// Pushed messages: media frames, logs, statistics, searches and the numbered notices, end to end: the
// fake server pushes each row's body, written by flatc from the row's JSON text (pushed_rows.hpp),
// never by the maps that read it, and every notification must arrive with the row's values.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
     "G726Frame(10, 11, 12, 13, -14, 0.125, [1], [])", std::string_view("")},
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
     "MPEG4Frame(1, 2, 3, true, 4, -5, 0.5, [2], [])", std::string_view("")},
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
     "ObjectDetectorFrame(1, 2, 3, 4, -5, 0.5, [1], 9, [])", std::string_view("")},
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
     "AudioClassificationFrame(10, 11, 12, 13, -14, 0.125, [1], 4, [])", std::string_view("")},
    {8112, "ServerMessage8112", R"({"number_0": 1, "number_1": -2, "number_2": 3})", "ServerMessage8112(1, -2, 3)"},
};

// A recording client on one io thread and a server that pushes messages right after the upgrade.
class PushedMessagesFromServer : public testing_support::ConnectedClientTest<RecordingClient> {
 protected:
  // Passes the text "RecordingClient" and the number 1 to ConnectedClientTest, whose template
  // argument makes the fixture's client a RecordingClient. This fixture adds nothing else, so any
  // setup the test needs comes from the base class and the config given to Start.
  PushedMessagesFromServer() : ConnectedClientTest("RecordingClient", 1) {}
};

// Pushes every row in table order over one connection and compares the client's recorded lines
// with the rows' lines as one ordered list, so a single wrong value, a swapped argument or a
// missing notification fails the whole test. The rows show what the check catches. The 8088 row
// sends -6 and expects 250, which is -6 read as an unsigned byte (256 − 6). The 8148 row sends
// schedule_token 1 and node_token 2 but expects (2, 1, true). The 8131 row omits flag_2 and
// expects false, and the second FileStatistics entry omits number_1 and expects 0.
TEST_F(PushedMessagesFromServer, EveryMessageRaisesItsNotificationWithTheConvertedValues) {
  // Taking the span straight from the constexpr array keeps the count tied to the table. A new row
  // is picked up without changing any size here, and the table order is the order in which
  // messages are pushed and lines are expected.
  const std::span<const PushRow> rows = kEveryMessage;
  // Bodies come from the rows' JSON text, not from the code under test, so a fault in the client's
  // reading cannot hide itself by producing matching bodies. bodies[i] is used below as row i's
  // body, so it must have one entry per row, in the same order. Rows with a null name and empty
  // JSON, such as 8006 and 8119, still take a slot here.
  const auto bodies = PushBodies(rows);
  // The loop indexes bodies[i] for every i below rows.size(). ASSERT_EQ, unlike EXPECT_EQ, ends
  // the test when the counts differ, so a short result cannot be read past its end and a mismatch
  // is reported before anything is pushed.
  ASSERT_EQ(bodies.size(), rows.size());
  // Starts from the default server config and fills only its pushes. Other settings stay at the
  // values the fake server defines.
  FakeServerConfig config;
  // Holds one expected line per row, in row order, to be compared whole against what the client
  // records.
  Lines expected;
  // A single index pairs each row's type, its generated body and its expected line. The push order
  // and the expected order therefore match by construction.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Appends the push in table order, pairing the row's type with the body built from that row.
    // Rows whose expected line ends with a list also carry a trailing string_view, such as "ab" in
    // the MetadataFrame row, which appears as [97, 98], the byte values of 'a' and 'b'. An empty
    // string_view appears as [].
    config.pushes.emplace_back(rows[i].type, bodies[i]);
    // The line text must match what RecordingClient writes, including names that differ from the
    // row's name. For example, the JpegFrame row expects "JPEGFrame(...)", the PcmuFrame row
    // expects "PCMUFrame(...)" and the LogMessage row expects "ServerLogMessage(...)". Fields may
    // also appear in a different order from the JSON, as ServerMessage8079 shows.
    expected.emplace_back(rows[i].line);
  }
  // The config is complete before Start receives it. The fixture's comment says the server pushes
  // right after the upgrade, so every push must already be in config.pushes at this point.
  Start(config);
  // Waits until as many lines as rows have been recorded, then compares the two vectors. Vector
  // equality checks the count, the order and each string, so a notification that arrives out of
  // table order fails even when its values are right. On failure, gtest prints both lists, which
  // shows the first differing row.
  EXPECT_EQ(client_->WaitForLines(expected.size()), expected);
}

}  // namespace
}  // namespace tavorin::client
