// The pushed messages that report added, changed and removed configuration objects, end to end: the fake
// server pushes bodies that flatc wrote from the JSON text of each row (pushed_rows.hpp), and the
// client's notifications must arrive with the values written out in the row, the defaults of absent
// fields, and nothing at all for a body that fails its checks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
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

using namespace std::chrono_literals;
using testing_support::FakeServerConfig;
using testing_support::RecordingClient;

// A recording client and a server that pushes a table of messages right after the upgrade.
class EntityNotifications : public testing_support::ConnectedClientTest<RecordingClient> {
 protected:
  // The fixture only names its client to the base class. No server runs and nothing connects until
  // ExpectLines calls StartServer and Connect, so each test picks its pushed rows after
  // construction, and every call of ExpectLines describes one whole connection.
  EntityNotifications() : ConnectedClientTest("RecordingClient") {}

  // Pushes every row's body in one connection and checks the lines one by one, in order. A request
  // answered after the pushes shows they were all dispatched.
  void ExpectLines(std::span<const PushRow> rows) {
    // Each row becomes one body. The pushes below pair rows[i] with bodies[i] by index, so this
    // list must have one body per row, in row order.
    const auto bodies = PushBodies(rows);
    // ASSERT_EQ returns from ExpectLines when the counts differ, for example when one row's JSON
    // fails to convert. Without it the loop below would read bodies past its end.
    ASSERT_EQ(bodies.size(), rows.size());
    // The config collects the pushes that the fake server sends right after the upgrade. It must
    // be filled before StartServer, which takes it by value at start.
    FakeServerConfig config;
    // Only rows that expect a notification put a line here. The checks below compare this list
    // with what the client recorded, position by position.
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Pushes keep row order, so the recorded lines must come in the same order as the rows that
      // raise them.
      config.pushes.emplace_back(rows[i].type, bodies[i]);
      // An empty line means the row must raise nothing. For example, GroupAdded with only
      // {"token": 2} adds no line. If the client raised one anyway, the lines after it would shift
      // against the expected list, or the count check below would fail.
      if (!rows[i].line.empty()) expected.emplace_back(rows[i].line);
    }
    // StartServer reports its own failures through gtest assertions. A fatal assertion inside a
    // called helper returns only from that helper, so the next line checks for it explicitly.
    StartServer(config);
    // This stops the test when the server did not start, rather than failing again, less clearly,
    // at Connect.
    ASSERT_FALSE(HasFatalFailure());
    // Connect gives a value that tests false on success, so a true result means no connection.
    // Nothing pushed can be checked after that.
    ASSERT_FALSE(Connect()) << "no connection to the fake server";
    // The server answers this request only after its pushes. Once the future is ready, every
    // pushed body has gone through the client's dispatch, so the lines read below are complete.
    auto nonce = client_->GetAuthenticationNonce();
    // With EXPECT rather than ASSERT, a timeout is reported but the lines are still compared. The
    // output then shows which notifications did arrive within the ten seconds.
    EXPECT_EQ(nonce.wait_for(10s), std::future_status::ready);
    // The lines are copied once, after the reply. Anything recorded later is not compared.
    const auto lines = client_->Lines();
    // The loop runs only up to the shorter of the two lists, so a missing or extra line never
    // indexes out of range. Since one dropped or extra notification shifts every later pair, the
    // lowest reported index is where the first difference lies.
    for (std::size_t i = 0; i < expected.size() && i < lines.size(); ++i)
      EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    // The count check catches lines missing at the end, which the loop above cannot see when the
    // recorded list is shorter.
    EXPECT_EQ(lines.size(), expected.size());
    // Each surplus line is reported with its text, which names the notification raised beyond what
    // the rows expect.
    for (std::size_t i = expected.size(); i < lines.size(); ++i) ADD_FAILURE() << "unexpected " << lines[i];
  }
};

// Each row gives a table fully filled with values and the exact argument list the client must pass
// on. The rows show conversions that a reader cannot see from the field names. Enum texts arrive
// as numbers (the row expects "Unmounting" as 3 and "NeverConnect" as 2). MqttChanged's number_4
// of 1 arrives as true. A schedule's bytes [0, 1, 1] arrive as [false, true, true]. Some arguments
// come in another order than the fields, as RecordingRemoved(78, 77) with the node token first.
TEST_F(EntityNotifications, EveryMessageRaisesItsNotificationWithTheConvertedValues) {
  // Every row of this table is pushed in one connection, in the order written. A missing
  // notification for an early row therefore shows up as mismatches on all the lines after it.
  static constexpr PushRow kRows[] = {
      {8113, "BookmarkAdded",
       R"({"bookmark": {"id": 1, "title": "Entrance", "recording_tokens": [2, 3], "groups": [4], "users": [5], "start": 6, "end": 7, "message": "note"}})",
       R"(BookmarkAdded(1, "Entrance", [2, 3], [4], [5], 6, 7, "note"))"},
      {8114, "BookmarkChanged",
       R"({"bookmark": {"id": 1, "title": "Entrance", "recording_tokens": [2, 3], "groups": [4], "users": [5], "start": 6, "end": 7, "message": "note"}})",
       R"(BookmarkChanged(1, "Entrance", [2, 3], [4], [5], 6, 7, "note"))"},
      {8115, "BookmarkRemoved", R"({"id": 8})", "BookmarkRemoved(8)"},
      {117, "ClipAdded",
       R"({"clip": {"token": 9, "name": "clip", "recording_tokens": [10, 11], "start": 12, "end": 13, "number_5": 14, "number_6": 15, "text_7": "c"}})",
       R"(ClipAdded(9, "clip", [10, 11], 12, 13, 14, 15, "c"))"},
      {118, "ClipRemoved", R"({"token": 16})", "ClipRemoved(16)"},
      {8105, "DisplayAdded", R"({"token": 17, "name": "Wall", "text_2": "x", "address": "10.0.0.5"})",
       R"(DisplayAdded(17, "Wall", "x", "10.0.0.5"))"},
      {8106, "DisplayChanged", R"({"token": 17, "name": "Wall", "text_2": "x", "address": "10.0.0.5"})",
       R"(DisplayChanged(17, "Wall", "x", "10.0.0.5"))"},
      {8108, "DisplayPaneChanged",
       R"({"display_token": 1, "layout_token": 2, "pane_token": 3, "state": 4, "status": "live", "number_5": 5, "recording_token": 6, "number_7": 7})",
       R"(DisplayPaneChanged(1, 2, 3, 4, "live", 5, 6, 7))"},
      {8107, "DisplayRemoved", R"({"token": 18})", "DisplayRemoved(18)"},
      {8109, "DisplayStateChanged",
       R"({"token": 19, "state": {"number_0": 20, "state": 2, "status": "Connected", "layouts": [{"token": 21, "number_1": 1, "number_2": 2, "panes": [{"token": 22, "number_1": 1, "number_2": 2, "number_3": 3, "number_4": 4, "status": "ok", "number_7": 23, "recording_token": 24, "number_9": 25}]}], "number_4": 26}})",
       R"(DisplayStateChanged(19, 20, 2, "Connected", [{21, 1, 2, [{22, 1, 2, 3, 4, 0, "ok", 23, 24, 25}]}], 26))"},
      {8090, "EventActionAdded",
       R"({"event_action": {"token": 27, "name": "alarm", "inputs": [{"type": 1, "list_1": [{"number_0": 4, "text_1": "b", "number_2": 3}], "list_2": [{"token": 2, "text_1": "a"}], "parameters": "in", "list_4": [{"text_0": "c", "number_1": 5, "text_2": "d"}], "list_5": [{"token": 6, "text_1": "e"}], "list_6": [{"token": 7, "text_1": "f"}], "list_7": [{"number_0": 8, "number_1": 9, "parameters": "g"}]}], "outputs": [{"type": 2, "parameters": "out", "users": [10], "list_3": [12], "recording_tokens": [11], "list_5": [{"text_0": "h", "number_1": 13, "text_2": "i"}], "list_6": [{"number_0": 14, "number_1": 15, "parameters": "j"}], "list_7": [{"token": 16, "text_1": "k"}]}], "enabled": false}})",
       R"(EventActionAdded(27, "alarm", [{1, "in", [{2, "a"}], [{3, 4, "b"}], [{"c", 5, "d"}], [{6, "e"}], [{7, "f"}], [{8, 9, "g"}]}], [{2, "out", [10], [11], [12], [{"h", 13, "i"}], [{14, 15, "j"}], [{16, "k"}]}], false))"},
      {8091, "EventActionChanged",
       R"({"event_action": {"token": 27, "name": "alarm", "inputs": [{"type": 1, "list_1": [{"number_0": 4, "text_1": "b", "number_2": 3}], "list_2": [{"token": 2, "text_1": "a"}], "parameters": "in", "list_4": [{"text_0": "c", "number_1": 5, "text_2": "d"}], "list_5": [{"token": 6, "text_1": "e"}], "list_6": [{"token": 7, "text_1": "f"}], "list_7": [{"number_0": 8, "number_1": 9, "parameters": "g"}]}], "outputs": [{"type": 2, "parameters": "out", "users": [10], "list_3": [12], "recording_tokens": [11], "list_5": [{"text_0": "h", "number_1": 13, "text_2": "i"}], "list_6": [{"number_0": 14, "number_1": 15, "parameters": "j"}], "list_7": [{"token": 16, "text_1": "k"}]}], "enabled": false}})",
       R"(EventActionChanged(27, "alarm", [{1, "in", [{2, "a"}], [{3, 4, "b"}], [{"c", 5, "d"}], [{6, "e"}], [{7, "f"}], [{8, 9, "g"}]}], [{2, "out", [10], [11], [12], [{"h", 13, "i"}], [{14, 15, "j"}], [{16, "k"}]}], false))"},
      {8092, "EventActionRemoved", R"({"event_action_token": 28})", "EventActionRemoved(28)"},
      {8002, "File",
       R"({"token": 5, "path": "/data/a.tvf", "mount_point": "/mnt/a", "num_chunks": 10, "chunk_size": 4096, "automount": true, "state": "Mounted", "monitor_state": "Available"})",
       R"(FileAdded(5, "/data/a.tvf", "/mnt/a", 10, 4096, true, 1, 1))"},
      {8003, "FileRemoved", R"({"token": 7})", "FileRemoved(7)"},
      {8004, "FileMonitorStateChanged", R"({"token": 29, "state": "Available"})", "FileMonitorStateChanged(29, 1)"},
      {8005, "FileStateChanged", R"({"token": 30, "state": "Unmounting"})", "FileStateChanged(30, 3)"},
      {8007, "GroupAdded",
       R"({"token": 31, "name": "ops", "flag_2": true, "flag_4": true, "list_5": [32, 33], "text_14": "desc", "flag_15": true, "flag_16": true, "flag_23": true})",
       R"(GroupAdded(31, "ops", "desc", true, false, false, true, false, false, false, false, false, false, false, true, [32, 33], true, false, false, false, false, false, false, true))"},
      {8008, "GroupChanged",
       R"({"token": 31, "name": "ops", "flag_2": true, "flag_4": true, "list_5": [32, 33], "text_14": "desc", "flag_15": true, "flag_16": true, "flag_23": true})", R"(GroupChanged(31, "ops", "desc", true, false, false, true, false, false, false, false, false, false, false, true, [32, 33], true, false, false, false, false, false, false, true))"},
      {8009, "GroupRemoved", R"({"token": 32})", "GroupRemoved(32)"},
      {8072, "GuiOrderChanged",
       R"({"list_0": [{"token": 1, "order": 2}, {"token": 3, "order": 4}], "list_1": [], "list_2": [{"token": 5, "order": -1}], "list_3": [{"token": 6, "order": 7}]})",
       "GUIOrderChanged([(1, 2), (3, 4)], [], [(5, 18446744073709551615)], [(6, 7)])"},
      {8068, "LayoutAdded",
       R"({"layout": {"token": 34, "name": "main", "views": [{"number_0": 35, "flag_1": true, "number_3": 1, "number_4": 2, "number_5": 3, "number_6": 4, "number_7": 5, "number_8": 6, "number_9": 7, "number_10": 8, "number_11": 9, "number_12": 10, "items_13": [{"number_0": 36, "number_1": 2, "number_2": 3, "number_3": 4, "number_4": 5}], "items_14": [{"number_0": 37, "number_1": 7, "number_2": 8, "number_3": 9, "number_4": 10, "number_5": 6}]}], "flag_3": true}})",
       R"(LayoutAdded({34, 0, "main", [{35, true, false, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, [{36, 0, 2, 3, 4, 5}], [{37, 6, 7, 8, 9, 10}]}], true}))"},
      {8069, "LayoutChanged",
       R"({"layout": {"token": 34, "name": "main", "views": [{"number_0": 35, "flag_1": true, "number_3": 1, "number_4": 2, "number_5": 3, "number_6": 4, "number_7": 5, "number_8": 6, "number_9": 7, "number_10": 8, "number_11": 9, "number_12": 10, "items_13": [{"number_0": 36, "number_1": 2, "number_2": 3, "number_3": 4, "number_4": 5}], "items_14": [{"number_0": 37, "number_1": 7, "number_2": 8, "number_3": 9, "number_4": 10, "number_5": 6}]}], "flag_3": true}})",
       R"(LayoutChanged({34, 0, "main", [{35, true, false, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, [{36, 0, 2, 3, 4, 5}], [{37, 6, 7, 8, 9, 10}]}], true}))"},
      {8070, "LayoutNameChanged", R"({"token": 38, "name": "renamed"})", R"(LayoutNameChanged(38, "renamed"))"},
      {8071, "LayoutRemoved", R"({"token": 39})", "LayoutRemoved(39)"},
      {8118, "LdapChanged",
       R"({"ldap": {"flag_0": true, "text_1": "ldap.example", "number_2": 636, "flag_3": true, "text_4": "a", "text_5": "b", "text_6": "c", "text_7": "d", "text_8": "e"}})",
       R"(LDAPChanged({true, "ldap.example", 636, true, "a", "b", "c", "d", "e"}))"},
      {8057, "LocationChanged", R"({"time": 40, "lat_long": {"latitude": 51.5, "longitude": -0.25}})",
       "LocationChanged(40, {51.5, -0.25})"},
      {8048, "MapAdded", R"({"token": 41, "text_1": "a", "text_2": "b", "text_3": "c"})",
       R"(MapAdded(41, "a", "b", "c"))"},
      {8049, "MapChanged", R"({"token": 41, "text_1": "a", "text_2": "b", "text_3": "c"})",
       R"(MapChanged(41, "a", "b", "c"))"},
      {8050, "MapRemoved", R"({"token": 42})", "MapRemoved(42)"},
      {8096, "MqttChanged",
       R"({"mqtt": {"text_0": "broker", "number_1": 8883, "text_2": "user", "text_3": "topic", "number_4": 1, "text_5": "id"}})",
       R"(MQTTChanged("broker", 8883, "user", "topic", true, "id"))"},
      {8056, "NameChanged", R"({"name": "Server A"})", R"(NameChanged("Server A"))"},
      {8142, "NodeAdded",
       R"({"node": {"token": 43, "text_1": "n1", "text_2": "n2", "flag_3": true, "flag_5": true, "text_list_7": ["x", "y"], "flag_8": true, "item_9": {"text_0": "addr", "number_1": 80}, "text_10": "t3", "flag_11": true, "item_12": {"text_0": "b", "number_1": 443}, "items_13": [{"text_0": "e1", "number_1": 1}, {"text_0": "e2", "number_1": 2}]}})",
       R"(NodeAdded({43, "n1", "n2", true, false, true, false, ["x", "y"], true, {"addr", 80}, "t3", true, {"b", 443}, [{"e1", 1}, {"e2", 2}]}))"},
      {8143, "NodeChanged",
       R"({"node": {"token": 43, "text_1": "n1", "text_2": "n2", "flag_3": true, "flag_5": true, "text_list_7": ["x", "y"], "flag_8": true, "item_9": {"text_0": "addr", "number_1": 80}, "text_10": "t3", "flag_11": true, "item_12": {"text_0": "b", "number_1": 443}, "items_13": [{"text_0": "e1", "number_1": 1}, {"text_0": "e2", "number_1": 2}]}})",
       R"(NodeChanged({43, "n1", "n2", true, false, true, false, ["x", "y"], true, {"addr", 80}, "t3", true, {"b", 443}, [{"e1", 1}, {"e2", 2}]}))"},
      {8144, "NodeRemoved", R"({"token": 44})", "NodeRemoved(44)"},
      {8016, "OnvifUserAdded", R"({"token": 45, "name": "cam", "user_level": 2})", R"(ONVIFUserAdded(45, "cam", 2))"},
      {8017, "OnvifUserChanged", R"({"token": 46, "name": "cam2", "user_level": 0})",
       R"(ONVIFUserChanged(46, "cam2", 0))"},
      {8018, "OnvifUserRemoved", R"({"token": 47})", "ONVIFUserRemoved(47)"},
      {8080, "PluginAdded",
       R"({"token": 47, "text_1": "p", "flag_2": true, "text_3": "q", "number_4": 48, "byte_5": 3, "text_6": "r"})",
       R"(PluginAdded(47, "p", true, "q", 48, 3, "r"))"},
      {8081, "PluginChanged",
       R"({"token": 49, "flag_1": true, "text_2": "q", "number_3": 50, "byte_4": 4, "text_5": "r"})",
       R"(PluginChanged(49, true, "q", 50, 4, "r"))"},
      {8083, "PluginRemoved", R"({"token": 51})", "PluginRemoved(51)"},
      {8084, "PluginStateChanged", R"({"token": 52, "state": 2, "status": "running"})",
       R"(PluginStateChanged(52, 2, "running"))"},
      {8019, "Receiver",
       R"({"token": 6, "mode": "NeverConnect", "media_uri": "rtsp://cam/1", "autocreated": true, "text_4": "a", "text_5": "b", "parameters": ["p=1", "q=2"], "byte_7": 3})",
       R"(ReceiverAdded(6, 2, "rtsp://cam/1", true, "a", "b", ["p=1", "q=2"], 3))"},
      {8021, "ReceiverChanged",
       R"({"token": 6, "mode": "NeverConnect", "media_uri": "rtsp://cam/1", "autocreated": true, "text_4": "a", "text_5": "b", "parameters": ["p=1", "q=2"]})",
       R"(ReceiverChanged(6, 2, "rtsp://cam/1", true, "a", "b", ["p=1", "q=2"]))"},
      {8020, "ReceiverRemoved", R"({"token": 8})", "ReceiverRemoved(8)"},
      {8023, "RecordingAdded",
       R"({"token": 54, "text_1": "t1", "name": "Gate", "location": "loc", "description": "desc", "text_5": "t5", "text_6": "t6", "retention_time": 86400, "active_job": {"token": 55}, "adaptive_streaming": true, "relative_location": true, "orientation": 90.5, "lat_long": {"latitude": 1.5, "longitude": 2.5}, "recording_type": "ONVIF", "number_14": 53})", R"(RecordingAdded(53, 54, "t1", "Gate", "loc", "desc", "t5", "t6", 86400, true, true, 90.5, 1.5, 2.5, 55, 2))"},
      {8024, "RecordingChanged",
       R"({"token": 54, "text_1": "t1", "name": "Gate", "location": "loc", "description": "desc", "text_5": "t5", "text_6": "t6", "retention_time": 86400, "active_job": {"token": 55}, "adaptive_streaming": true, "relative_location": true, "orientation": 90.5, "lat_long": {"latitude": 1.5, "longitude": 2.5}, "recording_type": "ONVIF", "number_14": 53})",
       R"(RecordingChanged(53, 54, "t1", "Gate", "loc", "desc", "t5", "t6", 86400, true, true, 90.5, 1.5, 2.5, 55, 2))"},
      {8025, "RecordingJobAdded",
       R"({"recording_token": 56, "token": 57, "name": "job", "enabled": true, "priority": 58, "byte_5": 9})",
       R"(RecordingJobAdded(56, 57, "job", true, 58, 9))"},
      {8026, "RecordingJobChanged",
       R"({"recording_token": 56, "token": 57, "name": "job", "enabled": true, "priority": 58})",
       R"(RecordingJobChanged(56, 57, "job", true, 58))"},
      {8027, "RecordingJobRemoved", R"({"recording_token": 59, "token": 60})", "RecordingJobRemoved(59, 60)"},
      {8028, "RecordingJobSourceAdded",
       R"({"recording_token": 61, "job_token": 62, "source_token": 63, "receiver_token": 64})",
       "RecordingJobSourceAdded(61, 62, 63, 64)"},
      {8029, "RecordingJobSourceRemoved", R"({"recording_token": 65, "job_token": 66, "token": 67})",
       "RecordingJobSourceRemoved(65, 66, 67)"},
      {8033, "RecordingJobSourceTrackAdded",
       R"({"recording_token": 68, "job_token": 69, "source_token": 70, "token": 71, "track_id": 72, "parameters": ["p1", "p2"], "state": "Error", "error": "err", "active_parameters": ["a1"]})",
       R"(RecordingJobSourceTrackAdded(68, 69, 70, 71, 72, ["p1", "p2"], 2, "err", ["a1"]))"},
      {8035, "RecordingJobSourceTrackRemoved",
       R"({"recording_token": 73, "job_token": 74, "source_token": 75, "token": 76})",
       "RecordingJobSourceTrackRemoved(73, 74, 75, 76)"},
      {8030, "RecordingRemoved", R"({"token": 77, "node_token": 78})", "RecordingRemoved(78, 77)"},
      {8032, "RecordingJobSourceTrackActiveParametersChanged",
       R"({"recording_token": 79, "job_token": 80, "source_token": 81, "token": 82, "active_parameters": ["x"]})",
       R"(RecordingJobSourceTrackActiveParametersChanged(79, 80, 81, 82, ["x"]))"},
      {8036, "RecordingJobSourceTrackStateChanged",
       R"({"recording_token": 83, "job_token": 84, "source_token": 85, "token": 86, "number_4": 87, "state": "Active_Not_Recording", "error": "e"})",
       R"(RecordingJobSourceTrackStateChanged(83, 84, 85, 86, 87, 3, "e"))"},
      {8064, "RecordingTrackCodecAdded",
       R"({"recording_token": 88, "track_id": 89, "codec_id": 90, "codec": "OBJECTDETECTOR", "parameters": "sprop", "number_5": 91})",
       R"(RecordingTrackCodecAdded(88, 89, 90, 5, "sprop", 91))"},
      {8065, "RecordingTrackCodecRemoved", R"({"recording_token": 92, "track_id": 93, "codec_id": 94})",
       "RecordingTrackCodecRemoved(92, 93, 94)"},
      {8138, "RtmpOutputAdded",
       R"({"rtmp_output": {"token": 95, "text_1": "yt", "number_2": 96, "text_3": "url", "text_4": "key", "number_5": 1935, "text_6": "x"}})",
       R"(RTMPOutputAdded(95, "yt", 96, "url", "key", 1935, "x"))"},
      {8139, "RtmpOutputChanged",
       R"({"rtmp_output": {"token": 95, "text_1": "yt", "number_2": 96, "text_3": "url", "text_4": "key", "number_5": 1935, "text_6": "x"}})",
       R"(RTMPOutputChanged(95, "yt", 96, "url", "key", 1935, "x"))"},
      {8140, "RtmpOutputRemoved", R"({"rtmp_output_token": 97})", "RTMPOutputRemoved(97)"},
      {8145, "ScheduleAdded",
       R"({"schedule": {"token": 99, "number_1": 98, "text_2": "weekdays", "bytes_3": [0, 1, 1], "flag_4": true}})",
       R"(ScheduleAdded(98, 99, "weekdays", [false, true, true], true))"},
      {8146, "ScheduleChanged",
       R"({"schedule": {"token": 99, "number_1": 98, "text_2": "weekdays", "bytes_3": [0, 1, 1], "flag_4": true}})",
       R"(ScheduleChanged(98, 99, "weekdays", [false, true, true], true))"},
      {8147, "ScheduleRemoved", R"({"schedule_token": 100})", "ScheduleRemoved(0, 100)"},
      {8149, "SmtpServerAdded",
       R"({"smtp_server": {"token": 101, "number_1": 102, "text_2": "mail", "text_3": "host", "number_4": 587, "text_5": "u", "text_6": "p", "text_7": "from", "text_8": "to"}})",
       R"(SMTPServerAdded(102, 101, "mail", "host", 587, "u", "p", "from", "to"))"},
      {8150, "SmtpServerChanged",
       R"({"smtp_server": {"token": 101, "number_1": 102, "text_2": "mail", "text_3": "host", "number_4": 587, "text_5": "u", "text_6": "p", "text_7": "from", "text_8": "to"}})",
       R"(SMTPServerChanged(102, 101, "mail", "host", 587, "u", "p", "from", "to"))"},
      {8151, "SmtpServerRemoved", R"({"smtp_server_token": 103})", "SMTPServerRemoved(0, 103)"},
      {8040, "TrackAdded",
       R"({"recording_token": 105, "id": 106, "token": "tok", "track_type": "Audio", "description": "video", "fixed_files": true, "encrypt": true, "flush_frequency": 107, "files": [110, 111], "codecs": [{"id": 112, "codec": "H264", "parameters": "params", "timestamp": 113}], "pair_first": 116, "pair_second": 117, "pairs": [{"first": 114, "second": 115}, {"first": 116, "second": 117}], "record_on_event": true, "pre_event_time": 108, "post_event_time": 109, "number_17": 104})",
       R"(TrackAdded(104, 105, 106, "tok", 1, "video", true, false, true, 107, true, 108, 109, [110, 111], [{112, 3, "params", 113}], [(114, 115), (116, 117)]))"},
      {8041, "TrackChanged",
       R"({"recording_token": 105, "id": 106, "token": "tok", "track_type": "Audio", "description": "video", "fixed_files": true, "encrypt": true, "flush_frequency": 107, "files": [110, 111], "codecs": [{"id": 112, "codec": "H264", "parameters": "params", "timestamp": 113}], "pair_first": 116, "pair_second": 117, "pairs": [{"first": 114, "second": 115}, {"first": 116, "second": 117}], "record_on_event": true, "pre_event_time": 108, "post_event_time": 109, "number_17": 104})",
       R"(TrackChanged(104, 105, 106, "tok", 1, "video", true, false, true, 107, true, 108, 109, [110, 111], [{112, 3, "params", 113}], [(114, 115), (116, 117)]))"},
      {8043, "TrackRemoved", R"({"recording_token": 119, "id": 120, "node_token": 118})",
       "TrackRemoved(118, 119, 120)"},
      {8045, "UserAdded", R"({"token": 121, "name": "alice", "number_3": 122, "numbers_4": [123, 124]})",
       R"(UserAdded(121, "alice", 122, [123, 124]))"},
      {8046, "UserChanged", R"({"token": 125, "number_1": 126, "numbers_2": [127]})", "UserChanged(125, 126, [127])"},
      {8093, "UserDeviceAdded",
       R"({"user_device": {"token": 128, "text_1": "phone", "text_2": "fcm", "number_3": 129}})",
       R"(UserDeviceAdded(128, "phone", "fcm", 129))"},
      {8094, "UserDeviceChanged",
       R"({"user_device": {"token": 128, "text_1": "phone", "text_2": "fcm", "number_3": 129}})",
       R"(UserDeviceChanged(128, "phone", "fcm", 129))"},
      {8095, "UserDeviceRemoved",
       R"({"user_device": {"token": 128, "text_1": "phone", "text_2": "fcm", "number_3": 129}})",
       R"(UserDeviceRemoved(128, "phone", "fcm", 129))"},
      {8047, "UserRemoved", R"({"token": 130})", "UserRemoved(130)"},
  };
  // A GUI order of -1 is expected as 18446744073709551615. That is 2^64 - 1, the same 64 bits read
  // as unsigned, so the value is passed on as an unsigned 64-bit number.
  ExpectLines(kRows);
}

// This test covers the other side of the conversions: fields left out and texts or records that a
// notification needs. Some absent fields pass their defaults, some pass no value at all (shown as
// "-"), and a missing required part drops the whole notification. Bodies that do not parse as a
// table, and empty bodies, also raise nothing. Such rows expect an empty line, and the connection
// must carry on to the rows that follow them.
TEST_F(EntityNotifications, AbsentFieldsGiveTheirDefaultsAndMissingRequiredPartsRaiseNothing) {
  // The track rows show how the pair argument is chosen. When the "pairs" list is present, it is
  // passed as it stands, so an empty list gives []. When it is absent, the single pair of fields
  // 11 and 12 is passed instead: {"pair_first": 5, "pair_second": 7} gives [(5, 7)], and {} gives
  // [(0, 0)]. Coordinates work the same way: a present lat_long of zeros passes 0, 0, while an
  // absent one passes -, -.
  static constexpr PushRow kRows[] = {
      // A pushed file may lack its two texts, a group its list; a group without name raises nothing.
      {8002, "File", R"({"token": 5})", R"(FileAdded(5, "", "", 0, 0, false, 0, 0))"},
      {8007, "GroupAdded", R"({"token": 1, "name": "g"})",
       R"(GroupAdded(1, "g", "", false, false, false, false, false, false, false, false, false, false, false, false, [], false, false, false, false, false, false, false, false))"},
      {8007, "GroupAdded", R"({"token": 2})", ""},
      {8008, "GroupChanged", R"({"token": 2})", ""},
      // An ONVIF user's level defaults to 1; a change without name passes no name, not an empty one.
      {8016, "OnvifUserAdded", R"({"name": "n"})", R"(ONVIFUserAdded(0, "n", 1))"},
      {8016, "OnvifUserAdded", R"({"token": 3})", ""},
      {8017, "OnvifUserChanged", R"({"token": 3})", "ONVIFUserChanged(3, -, 1)"},
      {8045, "UserAdded", R"({"token": 4, "name": "u"})", R"(UserAdded(4, "u", 0, []))"},
      {8045, "UserAdded", R"({"token": 4})", ""},
      // Coordinates come as a pair or not at all, zeros included; no active job is no value.
      {8023, "RecordingAdded",
       R"({"token": 1, "text_1": "", "name": "", "location": "", "description": "", "text_5": "", "text_6": ""})",
       R"(RecordingAdded(0, 1, "", "", "", "", "", "", 0, false, false, 0, -, -, -, 0))"},
      {8024, "RecordingChanged",
       R"({"token": 1, "text_1": "", "name": "", "location": "", "description": "", "text_5": "", "text_6": "", "lat_long": {"latitude": 0.0, "longitude": 0.0}})",
       R"(RecordingChanged(0, 1, "", "", "", "", "", "", 0, false, false, 0, 0, 0, -, 0))"},
      // Without the pair list a track has the one pair of fields 11 and 12 (0 and 0 when absent).
      {8040, "TrackAdded", R"({"pair_first": 5, "pair_second": 7})",
       R"(TrackAdded(0, 0, 0, "", 0, "", false, false, false, 0, false, 0, 0, [], [], [(5, 7)]))"},
      {8041, "TrackChanged", R"({})",
       R"(TrackChanged(0, 0, 0, "", 0, "", false, false, false, 0, false, 0, 0, [], [], [(0, 0)]))"},
      {8040, "TrackAdded",
       R"({"recording_token": 2, "token": "", "description": "", "files": [], "codecs": [], "pairs": []})",
       R"(TrackAdded(0, 2, 0, "", 0, "", false, false, false, 0, false, 0, 0, [], [], []))"},
      // A display without state is disconnected; a state without status has the empty status.
      {8109, "DisplayStateChanged", R"({"token": 7})", R"(DisplayStateChanged(7, 0, 0, "Disconnected", [], 0))"},
      {8109, "DisplayStateChanged", R"({"state": {"number_0": 9}})", R"(DisplayStateChanged(0, 9, 0, "", [], 0))"},
      {8105, "DisplayAdded", R"({"token": 8})", ""},
      {8106, "DisplayChanged", R"({"token": 8})", ""},
      // A schedule needs its flag bytes, any nonzero byte is set; an empty list is a list.
      {8145, "ScheduleAdded", R"({"schedule": {"token": 9}})", ""},
      {8145, "ScheduleAdded", R"({"schedule": {"bytes_3": [0, 1, 255]}})",
       R"(ScheduleAdded(0, 0, "", [false, true, true], false))"},
      {8146, "ScheduleChanged", R"({"schedule": {"bytes_3": []}})", R"(ScheduleChanged(0, 0, "", [], false))"},
      // An event action without its flag is enabled; settings without port pass 0.
      {8090, "EventActionAdded", R"({"event_action": {"token": 5}})", R"(EventActionAdded(5, "", [], [], true))"},
      {8096, "MqttChanged", R"({"mqtt": {}})", R"(MQTTChanged("", 0, "", "", false, ""))"},
      {8118, "LdapChanged", R"({"ldap": {}})", R"(LDAPChanged({false, "", 0, false, "", "", "", "", ""}))"},
      // A pushed node keeps an endpoint's number without its text, and every element of its list.
      {8142, "NodeAdded", R"({"node": {"token": 1, "item_9": {"number_1": 80}, "items_13": [{"number_1": 5}]}})",
       R"(NodeAdded({1, "", "", false, false, false, false, [], false, {"", 80}, "", false, {"", 0}, [{"", 5}]}))"},
      // A wrapper without its record raises nothing.
      {8113, "BookmarkAdded", R"({})", ""},
      {8114, "BookmarkChanged", R"({})", ""},
      {117, "ClipAdded", R"({})", ""},
      {8090, "EventActionAdded", R"({})", ""},
      {8091, "EventActionChanged", R"({})", ""},
      {8068, "LayoutAdded", R"({})", ""},
      {8069, "LayoutChanged", R"({})", ""},
      {8118, "LdapChanged", R"({})", ""},
      {8096, "MqttChanged", R"({})", ""},
      {8142, "NodeAdded", R"({})", ""},
      {8143, "NodeChanged", R"({})", ""},
      {8138, "RtmpOutputAdded", R"({})", ""},
      {8139, "RtmpOutputChanged", R"({})", ""},
      {8145, "ScheduleAdded", R"({})", ""},
      {8146, "ScheduleChanged", R"({})", ""},
      {8149, "SmtpServerAdded", R"({})", ""},
      {8150, "SmtpServerChanged", R"({})", ""},
      {8093, "UserDeviceAdded", R"({})", ""},
      {8094, "UserDeviceChanged", R"({})", ""},
      {8095, "UserDeviceRemoved", R"({})", ""},
      // Bodies that are no table, or no body at all, raise nothing.
      {8113, nullptr, std::string_view("\xff\xff\xff\x7f bad", 8), ""},
      {8109, nullptr, std::string_view("\xff\xff\xff\x7f bad", 8), ""},
      {8040, nullptr, std::string_view("\x04\x00\x00\x00", 4), ""},
      {117, nullptr, {}, ""},
      {8147, nullptr, {}, ""},
      {8030, "RecordingRemoved", R"({"token": 1, "node_token": 2})", "RecordingRemoved(2, 1)"},
  };
  // The last row, RecordingRemoved, is sound and expects a line. It shows that the bad and empty
  // bodies just before it did not stop the client from dispatching later pushes in the same
  // connection.
  ExpectLines(kRows);
}

}  // namespace
}  // namespace tavorin::client
