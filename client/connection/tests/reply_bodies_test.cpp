// Every reply with a payload, decoded from a body that flatc wrote from JSON through the schema, so that
// the table maps that read a reply are checked against something they did not write themselves. Each
// row holds the JSON text and the response as the test expects it, written out as a line of text
// (testing/recording_client.hpp describes the format). The bodies reach the dispatcher as the receive
// loop hands them over.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "client/connection/quiet_client.hpp"
#include "client/requests/message_type.hpp"
#include "testing/flatc_bodies.hpp"
#include "testing/recording_client.hpp"

namespace tavorin::client {
namespace {

using namespace std::chrono_literals;

template <class T>
std::string Text(const T& value) {
  std::ostringstream out;
  testing_support::recording_detail::Write(out, value);
  return out.str();
}

// A response as one line: its name, the error's code and text, then the payload members.
#define TAVORIN_LINE_NONE(R)
#define TAVORIN_LINE_SHARED(R)
#define TAVORIN_LINE_STATE(R)
#define TAVORIN_LINE_ONE(R, T, M)                                                        \
  [[maybe_unused]] std::string Line(const R& r) {                                        \
    return testing_support::NotificationLine(R::kName, r.error.code, r.error.text, r.M); \
  }
#define TAVORIN_LINE_TWO(R, T1, M1, T2, M2)                                                     \
  [[maybe_unused]] std::string Line(const R& r) {                                               \
    return testing_support::NotificationLine(R::kName, r.error.code, r.error.text, r.M1, r.M2); \
  }
#define TAVORIN_OPERATION(Operation, Response, Request, Type, Timeout, HasBody, Kind, ...) \
  TAVORIN_LINE_##Kind(Response __VA_OPT__(, ) __VA_ARGS__)
#include "client/requests/operations.def"
#undef TAVORIN_LINE_NONE
#undef TAVORIN_LINE_SHARED
#undef TAVORIN_LINE_STATE
#undef TAVORIN_LINE_ONE
#undef TAVORIN_LINE_TWO

// The state replies: the name and error, then one "member=value" line per member that differs from a
// default-made reply, so that a row names only what its body sets.
[[maybe_unused]] std::string Line(const GETSTATERESPONSE& r) {
  const GETSTATERESPONSE d;
  std::string out = testing_support::NotificationLine(GETSTATERESPONSE::kName, r.error.code, r.error.text);
#define TAVORIN_SNAPSHOT_MEMBER(type, name) \
  if (Text(r.name) != Text(d.name)) out += "\n" #name "=" + Text(r.name);
#include "client/model/server_state.def"
  if (Text(r.location) != Text(d.location)) out += "\nlocation=" + Text(r.location);
  return out;
}
[[maybe_unused]] std::string Line(const SUBSCRIBERESPONSE& r) {
  const SUBSCRIBERESPONSE d;
  std::string out = testing_support::NotificationLine(SUBSCRIBERESPONSE::kName, r.error.code, r.error.text);
#define TAVORIN_SNAPSHOT_MEMBER(type, name) \
  if (Text(r.name) != Text(d.name)) out += "\n" #name "=" + Text(r.name);
#define TAVORIN_STATE_MEMBER TAVORIN_SNAPSHOT_MEMBER
#include "client/model/server_state.def"
  return out;
}

// A client whose dispatcher the test calls directly, as the receive loop would.
class DirectClient : public QuietClient {
 public:
  DirectClient(boost::asio::io_context& io, std::shared_ptr<lockscope::Mutex> mutex)
      : QuietClient(io, mutex), mutex_(std::move(mutex)) {}

  // The line of the response that a reply of `type` with `body` completes a request with.
  std::string Reply(std::uint16_t type, const std::string& body) {
    // 12 bytes past an 8-byte boundary: where the receive buffer puts a body behind its header.
    std::vector<std::uint64_t> storage(body.size() / 8 + 3);
    auto* at = reinterpret_cast<std::uint8_t*>(storage.data()) + 12;
    if (!body.empty()) std::memcpy(at, body.data(), body.size());
    const std::lock_guard<lockscope::Mutex> lock(*mutex_);
    const auto sequence = Registries().NextSequence();
    const auto reply = [&](auto& registry) {
      auto future = registry.AddFuture(sequence);
      HandleMessage(false, false, type, sequence, body.empty() ? nullptr : at, body.size());
      return future.wait_for(0s) == std::future_status::ready ? Line(future.get()) : "not completed";
    };
    // Only the kinds with a payload: a case per registry would make this unit several times dearer.
    switch (type) {
#define TAVORIN_REPLY_CASE_NONE(Operation, Type)
#define TAVORIN_REPLY_CASE_SHARED(Operation, Type)
#define TAVORIN_REPLY_CASE_PAYLOAD(Operation, Type) \
  case Type:                                        \
    return reply(Registries().registry##Operation##_);
#define TAVORIN_REPLY_CASE_ONE TAVORIN_REPLY_CASE_PAYLOAD
#define TAVORIN_REPLY_CASE_TWO TAVORIN_REPLY_CASE_PAYLOAD
#define TAVORIN_REPLY_CASE_STATE TAVORIN_REPLY_CASE_PAYLOAD
#define TAVORIN_OPERATION(Operation, Response, Request, Type, Timeout, HasBody, Kind, ...) \
  TAVORIN_REPLY_CASE_##Kind(Operation, Type)
#include "client/requests/operations.def"
#undef TAVORIN_REPLY_CASE_NONE
#undef TAVORIN_REPLY_CASE_SHARED
#undef TAVORIN_REPLY_CASE_PAYLOAD
#undef TAVORIN_REPLY_CASE_ONE
#undef TAVORIN_REPLY_CASE_TWO
#undef TAVORIN_REPLY_CASE_STATE
      default:
        return "no reply with a payload has this type";
    }
  }

 private:
  std::shared_ptr<lockscope::Mutex> mutex_;
};

struct ReplyRow {
  MessageType type;
  const char* table;  // the reply's root table
  const char* json;   // the body, as flatc's JSON text
  const char* line;   // the response the request completes with
};

class ReplyBodies : public ::testing::Test {
 protected:
  ReplyBodies() : client_(std::make_shared<DirectClient>(io_, std::make_shared<lockscope::Mutex>("DirectClient"))) {}
  ~ReplyBodies() override { client_->Destroy(); }

  void ExpectLines(const std::vector<ReplyRow>& rows) {
    std::vector<testing_support::JsonBody> json;
    for (const auto& row : rows) json.push_back({row.table, row.json});
    std::string error;
    const auto bodies = testing_support::FlatcBodies(json, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(bodies.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(client_->Reply(static_cast<std::uint16_t>(rows[i].type), bodies[i]), rows[i].line)
          << rows[i].table << " " << rows[i].json;
    }
  }

  boost::asio::io_context io_;
  std::shared_ptr<DirectClient> client_;
};

TEST_F(ReplyBodies, EveryReplyWithAPayloadReadsItsFields) {
  ExpectLines({
      {MessageType::GETAUTHENTICATIONNONCE, "GetAuthenticationNonceResponse", R"({"nonce": "n0nce"})",
       R"(GETAUTHENTICATIONNONCERESPONSE(0, "", "n0nce"))"},
      {MessageType::GETFILES, "GetFilesResponse",
       R"({"files": [{"token": 5, "path": "/data/a.tvf", "mount_point": "/mnt/a", "num_chunks": 10,
                      "chunk_size": 4096, "automount": true, "state": "Mounting", "monitor_state": "Available"},
                     {"token": 6, "path": "", "mount_point": ""}]})",
       R"(GETFILESRESPONSE(0, "", [{5, "/mnt/a", "/data/a.tvf", 10, 4096, true, 2, 1}, {6, "", "", 0, 0, false, 0, 0}]))"},
      {MessageType::GETRECEIVERS, "GetReceiversResponse",
       R"({"receivers": [{"token": 7, "mode": "NeverConnect", "media_uri": "rtsp://cam/1", "autocreated": true,
                          "text_4": "a", "text_5": "b", "parameters": ["p=1", "q=2"], "byte_7": 3}]})",
       R"(GETRECEIVERSRESPONSE(0, "", [{7, 2, "rtsp://cam/1", true, "a", "b", ["p=1", "q=2"], 3}]))"},
      {MessageType::ADDRECORDING, "AddRecordingResponse", R"({"token": 9223372036854775825})",
       R"(ADDRECORDINGRESPONSE(0, "", 9223372036854775825))"},
      {MessageType::ADDRECORDINGJOB, "AddRecordingJobResponse", R"({"job_token": 81985529216505191})",
       R"(ADDRECORDINGJOBRESPONSE(0, "", 81985529216505191))"},
      {MessageType::ADDTRACK, "AddTrackResponse", R"({"token": -70000})", R"(ADDTRACKRESPONSE(0, "", -70000))"},
      {MessageType::CREATEFINDMOTION, "CreateFindMotionResponse", R"({"token": 61})",
       R"(CREATEFINDMOTIONRESPONSE(0, "", 61))"},
      {MessageType::CREATEFINDOBJECT, "CreateFindObjectResponse", R"({"token": 62})",
       R"(CREATEFINDOBJECTRESPONSE(0, "", 62))"},
      {MessageType::GETBACKUP, "Backup", R"({"payload": [80, 75, 0, 255]})",
       R"(GETBACKUPRESPONSE(0, "", [80, 75, 0, 255]))"},
      {MessageType::GETSNAPSHOT, "GetSnapshotResponse", R"({"data": [255, 216, 0, 217], "number_1": -1})",
       R"(GETSNAPSHOTRESPONSE(0, "", [255, 216, 0, 217]))"},
      {MessageType::GETTIME, "GetTimeResponse", R"({"value": 1765670400123456})",
       R"(GETTIMERESPONSE(0, "", 1765670400123456))"},
      {MessageType::GETDEVICEIDENTIFIER, "GetDeviceIdentifierResponse", R"({"device_identifier": 81985529216486895})",
       R"(GETDEVICEIDENTIFIERRESPONSE(0, "", 81985529216486895))"},
      {MessageType::ENUMSERIALPORTS, "EnumSerialPortsResponse",
       R"({"serial_ports": [{"text_0": "/dev/ttyS0", "text_1": "Serial 0"}, {"text_0": "/dev/ttyUSB1"}]})",
       R"(ENUMSERIALPORTSRESPONSE(0, "", [{"/dev/ttyS0", "Serial 0"}, {"/dev/ttyUSB1", ""}]))"},
      {MessageType::GETOBJECTTRACKSTATISTICSS, "GetObjectTrackStatisticsResponse",
       R"({"entries": [{"number_0": -2, "number_1": -3, "number_2": 8589934592, "number_3": 4}, {}]})",
       R"(GETOBJECTTRACKSTATISTICSSRESPONSE(0, "", [{-2, -3, 8589934592, 4}, {0, 0, 0, 0}]))"},
      {MessageType::GETROOTFOLDERS, "GetRootFoldersResponse",
       R"({"root_folders": [{"text_0": "/data", "number_1": 34359738368}, {"text_0": "/"}]})",
       R"(GETROOTFOLDERSRESPONSE(0, "", [{"/data", 34359738368}, {"/", 0}]))"},
      {MessageType::GETLOCATIONS, "GetLocationsResponse",
       R"({"locations": [{"time": 1765670400, "lat_long": {"latitude": 51.5, "longitude": -0.25}},
                         {"time": 1765670401}]})",
       R"(GETLOCATIONSRESPONSE(0, "", [{1765670400, {51.5, -0.25}}, {1765670401, -}]))"},
      {MessageType::CREATESTREAM, "CreateStreamResponse",
       R"({"token": 1234605616436508552, "codecs": [{"id": 3, "codec": "H264", "parameters": "profile-level-id=42",
                                                     "timestamp": 1099511627776}, {"id": 4}]})",
       R"(CREATESTREAMRESPONSE(0, "", 1234605616436508552, [{3, 3, "profile-level-id=42", 1099511627776}, {4, 0, "", 0}]))"},
      {MessageType::GETCHILDFOLDERS, "GetChildFoldersResponse",
       R"({"child_folders": ["video", ""], "child_files": ["index.tvn"]})",
       R"(GETCHILDFOLDERSRESPONSE(0, "", ["video", ""], ["index.tvn"]))"},
      {MessageType::SUBSCRIBEFILESSTATISTICS, "SubscribeFileStatisticsResponse",
       R"({"current": {"time": 1765670400, "files": [{"number_0": 7, "number_1": 2147483648, "number_2": 5}, {}]}})",
       R"(SUBSCRIBEFILESSTATISTICSRESPONSE(0, "", {1765670400, [{7, 2147483648, 5}, {0, 0, 0}]}))"},
      {MessageType::SUBSCRIBEHARDWARESTATS, "SubscribeHardwareStatsResponse",
       R"({"current": {"number_0": 3, "value_2": 0.75, "number_3": 11, "number_4": 12,
                       "entries_1": [{"text_0": "GPU", "value_1": 0.5, "value_2": 1.5, "value_3": 99.25, "id": "gpu0",
                                      "number_5": 1, "list_6": [{"number_0": 4, "number_1": 1, "number_2": 2,
                                                                  "number_3": 3, "number_4": 5000000000}]}],
                       "entries_5": [{"text_0": "eth0", "name": "Ethernet", "number_2": 1, "number_3": 2,
                                      "number_4": 3, "number_5": 4, "number_6": 5}]}})",
       R"(SUBSCRIBEHARDWARESTATSRESPONSE(0, "", {3, [{"gpu0", "GPU", 0.5, 1.5, 99.25, 1, [{4, 1, 2, 3, 5000000000}]}], 0.75, 11, 12, [{"eth0", "Ethernet", 1, 2, 3, 4, 5}]}))"},
      {MessageType::SUBSCRIBEPLUGINLOG, "SubscribePluginLogResponse",
       R"({"message": [{"number": 1765670400, "kind": 2, "text": "plugin started"}, {"text": ""}]})",
       R"(SUBSCRIBEPLUGINLOGRESPONSE(0, "", [{1765670400, 2, "plugin started"}, {0, 0, ""}]))"},
      {MessageType::SUBSCRIBERECORDINGLOG, "SubscribeRecordingLogResponse",
       R"({"message": [{"number": 5000000000, "kind": 255, "text": "recording; resumed"}]})",
       R"(SUBSCRIBERECORDINGLOGRESPONSE(0, "", [{5000000000, 255, "recording; resumed"}]))"},
      {MessageType::SUBSCRIBERECORDINGJOBLOG, "SubscribeRecordingJobLogResponse",
       R"({"message": [{"job_token": 11, "message": [{"number": 1, "kind": 1, "text": "job a"},
                                                      {"number": 2, "kind": 3, "text": "job b"}]},
                       {"job_token": 12}]})",
       R"(SUBSCRIBERECORDINGJOBLOGRESPONSE(0, "", [{11, [{1, 1, "job a"}, {2, 3, "job b"}]}, {12, []}]))"},
      {MessageType::SUBSCRIBERECORDINGJOBSOURCETRACKLOG, "SubscribeRecordingJobSourceTrackLogResponse",
       R"({"message": [{"job_token": 21, "source_token": 22, "token": 1099511627776,
                        "message": [{"number": 7, "kind": 4, "text": "source track"}]}]})",
       R"(SUBSCRIBERECORDINGJOBSOURCETRACKLOGRESPONSE(0, "", [{{21, 22, 1099511627776}, [{7, 4, "source track"}]}]))"},
      {MessageType::SUBSCRIBERECORDINGTRACKLOG, "SubscribeRecordingTrackLogResponse",
       R"({"message": [{"track_id": 4294967295, "message": [{"number": 8, "kind": 5, "text": "track"}]},
                       {"track_id": 3}]})",
       R"(SUBSCRIBERECORDINGTRACKLOGRESPONSE(0, "", [{-1, [{8, 5, "track"}]}, {3, []}]))"},
      {MessageType::SUBSCRIBEUSERDEVICES, "SubscribeUserDevicesResponse",
       R"({"message": [{"token": 31, "text_1": "phone", "number_3": 9223372036854775808}, {"token": 32, "text_2": "tablet"}]})",
       R"(SUBSCRIBEUSERDEVICESRESPONSE(0, "", [{31, "phone", "", 9223372036854775808}, {32, "", "tablet", 0}]))"},
  });
}

TEST_F(ReplyBodies, RecordingsReadEveryField) {
  ExpectLines({
      {MessageType::GETRECORDINGS, "GetRecordingsResponse",
       R"({"recordings": [{"token": 53, "text_1": "t1", "name": "Gate", "location": "loc", "description": "desc",
                           "text_5": "t5", "text_6": "t6", "retention_time": 86400, "adaptive_streaming": true,
                           "relative_location": true, "orientation": 90.5,
                           "lat_long": {"latitude": 1.5, "longitude": 2.5}, "recording_type": 2,
                           "number_11": 77, "flag_17": true, "jobs": [], "value_18": 1.25, "value_19": 2.25,
                           "value_20": 3.25, "value_21": 4.25, "value_22": 5.25, "value_23": 6.25,
                           "tracks": [{"id": 104, "token": "tok", "track_type": "Audio", "description": "audio",
                                       "files": [5, 6], "blocks_9": [], "fixed_files": true,
                                       "flush_frequency": 9, "record_on_event": true, "pre_event_time": 3,
                                       "post_event_time": 4, "codecs": [{"id": 1, "codec": "PCMU", "timestamp": 2}],
                                       "pairs": [{"first": 7, "second": 8}]}]}]})",
       R"(GETRECORDINGSRESPONSE(0, "", [{53, "t1", "Gate", "loc", "desc", "t5", "t6", 86400, true, true, 90.5, 1.5, 2.5, [], )"
       R"([{104, "tok", 1, "audio", true, false, false, 9, true, 3, 4, [5, 6], [], [{1, 6, "", 2}], [(7, 8)]}], -, 2, -, -, [], 77, )"
       R"(true, [1.25, 2.25, 3.25], [4.25, 5.25, 6.25]}]))"},
  });
}

// The state replies: the leading parameters, and the elements of the lists that lack what they need
// left out (an empty text is a text, only absent ones count).
TEST_F(ReplyBodies, StateRepliesReadTheirParametersAndLeaveOutIncompleteElements) {
  ExpectLines({
      {MessageType::SUBSCRIBE, "SubscribeResponse",
       R"({"text_0": "t0", "text_1": "t1", "text_2": "t2", "number_3": -3, "text_4": "t4", "text_5": "t5",
           "version": {"major": 1, "minor": 2, "build": 3}, "number_7": 7, "text_list_8": ["a"], "text_list_9": [],
           "onvif_users": [], "groups": [], "users": [], "files": [], "receivers": [], "recordings": [],
           "server_log_messages": [], "items_33": [{"text_0": "a", "text_1": "b", "number_2": 1}, {"text_0": "c"}, {"text_1": "d"}, {"text_0": "e", "text_1": ""}], "items_37": [{"token": 8, "list_3": [{"list_1": [{"number_1": 9}]}]}, {"token": 7, "text_2": "", "list_3": [{"text_0": "g", "list_1": [{"pair_0": {"number_0": 1, "number_1": 2}, "number_1": 3, "number_2": 4, "number_3": 5, "number_4": 6, "number_5": 7, "number_6": 8}]}], "part_4": {}, "list_5": []}], "items_41": [{"number_1": 5}, {"text_0": "x", "number_1": 2}], "displays": [{"token": 2, "name": "", "text_2": "", "address": ""}, {"token": 1, "name": "", "text_2": "", "address": "", "state": {"status": "Connected", "layouts": []}}], "nodes": [{"token": 5, "item_9": {"number_1": 80}, "items_13": [{"number_1": 6}]}, {"token": 43, "text_1": "n1", "text_2": "n2", "flag_3": true, "flag_5": true, "text_list_7": ["x", "y"], "flag_8": true, "item_9": {"text_0": "addr", "number_1": 80}, "text_10": "t3", "flag_11": true, "item_12": {"text_0": "b", "number_1": 443}, "items_13": [{"text_0": "e1", "number_1": 1}, {"text_0": "e2", "number_1": 2}]}], "schedules": [{"token": 4}, {"token": 3, "text_2": "", "bytes_3": [1, 0]}, {"bytes_3": [0, 1, 255]}]})",
       "SUBSCRIBERESPONSE(0, \"\")\n"
       R"(text1="t0")"
       "\n"
       R"(text2="t1")"
       "\n"
       R"(text3="t2")"
       "\n"
       "integer1=-3\n"
       R"(text4="t4")"
       "\n"
       R"(text5="t5")"
       "\n"
       R"(version={"1.2.3"})"
       "\n"
       "value1=7\n"
       R"(textList1=["a"])"
       "\n"
       R"(stringPairs=[{"a", "b", 1}, {"e", "", 0}])"
       "\n"
       // Without its table the MQTT port is 1883, the LDAP port 389, and byteValue2 reads 2.
       R"(mqtt={"", 1883, "", "", false, ""})"
       "\n"
       R"(items8101=[{8, 0, "", [{"", []}], {-, -, -, -, -, -}, []}, )"
       R"({7, 0, "", [{"g", [{{1, 2}, 3, 4, 5, 6, 7, 8}]}], {-, -, -, -, -, -}, []}])"
       "\n"
       R"(textBytes=[{"x", 2}])"
       "\n"
       R"(displays=[{1, "", "", "", 0, 0, 0, "Connected", [], 0}])"
       "\n"
       "byteValue2=2\n"
       R"(ldap={false, "", 389, false, "", "", "", "", ""})"
       "\n"
       // A node's endpoint without text is the empty endpoint (its number is not kept), and leaves the list.
       R"(nodes=[{5, "", "", false, false, false, false, [], false, {"", 0}, "", false, {"", 0}, []}, )"
       R"({43, "n1", "n2", true, false, true, false, ["x", "y"], true, {"addr", 80}, "t3", true, {"b", 443}, )"
       R"([{"e1", 1}, {"e2", 2}]}])"
       "\n"
       // Any nonzero byte is a set entry.
       R"(schedules=[{3, "", {[1, 0], 0}, false}, {0, "", {[0, 1, 1], 0}, false}])"},
      {MessageType::GETSTATE, "GetStateResponse",
       R"({"text_0": "t0", "text_1": "t1", "text_2": "t2", "number_3": -3, "text_4": "t4", "text_5": "t5",
           "version": {"major": 1, "minor": 2, "build": 3}, "number_7": 7, "text_list_8": ["a"], "text_list_9": [],
           "onvif_users": [], "groups": [], "users": [], "files": [], "receivers": [], "recordings": [],
           "server_log_messages": [], "number_17": 17, "lat_long": {"latitude": 51.5, "longitude": -0.25}})",
       "GETSTATERESPONSE(0, \"\")\n"
       R"(text1="t0")"
       "\n"
       R"(text2="t1")"
       "\n"
       R"(text3="t2")"
       "\n"
       "integer1=-3\n"
       R"(text4="t4")"
       "\n"
       R"(text5="t5")"
       "\n"
       R"(version={"1.2.3"})"
       "\n"
       "value1=7\n"
       R"(textList1=["a"])"
       "\n"
       "integer2=17\n"
       "location={51.5, -0.25}"},
  });
}

}  // namespace
}  // namespace tavorin::client
