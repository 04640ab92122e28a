// Every reply with a payload, decoded from a body that flatc wrote from JSON through the schema, so that
// the table maps that read a reply are checked against something they did not write themselves. Each
// row holds the JSON text and the response as the test expects it, written out as a line of text
// (testing/recording_client.hpp describes the format).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "client/connection/tests/reply_client.hpp"

namespace tavorin::client {
namespace {

// A response as one line: its name, the error's code and text, then the payload members.
#define TAVORIN_LINE_NONE(R)
// SHARED and STATE, like NONE above them, expand to nothing, so those kinds get no Line overload.
// Every entry of operations.def can still expand without error, and only the kinds with a one- or
// two-member payload gain an overload.
#define TAVORIN_LINE_SHARED(R)
#define TAVORIN_LINE_STATE(R)
// Formats a one-member response as its kName, the error's code and text, then member M. T is not
// part of the expansion, since NotificationLine takes the member itself. For example, a GETTIME
// reply becomes GETTIMERESPONSE(0, "", 1765670400123456).
#define TAVORIN_LINE_ONE(R, T, M) \
  std::string Line(const R& r) { return testing_support::NotificationLine(R::kName, r.error.code, r.error.text, r.M); }
// The two members are written in the order the entry names them. That is why the GETCHILDFOLDERS
// row expects child_folders, ["video", ""], before child_files, ["index.tvn"].
#define TAVORIN_LINE_TWO(R, T1, M1, T2, M2)                                                     \
  std::string Line(const R& r) {                                                                \
    return testing_support::NotificationLine(R::kName, r.error.code, r.error.text, r.M1, r.M2); \
  }
// Pastes each entry's Kind onto TAVORIN_LINE_, so a ONE entry becomes TAVORIN_LINE_ONE(Response,
// type, member). __VA_OPT__ adds the comma only when the entry has trailing arguments, so kinds
// without them expand to TAVORIN_LINE_NONE(Response).
#define TAVORIN_OPERATION(Operation, Response, Request, Type, Timeout, HasBody, Kind, ...) \
  TAVORIN_LINE_##Kind(Response __VA_OPT__(, ) __VA_ARGS__)
#include "client/requests/operations.def"
#undef TAVORIN_LINE_NONE
#undef TAVORIN_LINE_SHARED
#undef TAVORIN_LINE_STATE
#undef TAVORIN_LINE_ONE
#undef TAVORIN_LINE_TWO

// The kinds with a payload of one or two members: a case per registry of every kind would make this
// unit several times dearer to compile.
class ReplyBodies : public ReplyTest {
 protected:
  // Maps a message type to the registry of its operation and hands the body to ReplyClient::Reply.
  // ReplyClient::Reply registers a waiting request, dispatches the reply, and formats the
  // completed response through line_of. Only types whose operations.def kind is ONE or TWO get a
  // case.
  std::string Reply(std::uint16_t type, const std::string& body) override {
    // A generic lambda lets one callable serve every registry. Each case instantiates it with that
    // registry's response type, and overload resolution then picks the Line generated for that
    // type above.
    const auto line_of = [](const auto& response) { return Line(response); };
    // The cases come from the same operations.def as the Line overloads, so a payload kind with a
    // case always has a Line to call.
    switch (type) {
// NONE, SHARED and STATE produce no case, so their types fall through to default.
#define TAVORIN_REPLY_CASE_NONE(Operation, Type)
#define TAVORIN_REPLY_CASE_SHARED(Operation, Type)
#define TAVORIN_REPLY_CASE_STATE(Operation, Type)
// registry##Operation##_ names the registry member that Registries() exposes for the entry's
// operation. An entry whose Operation has no such member would fail to compile rather than reach a
// wrong registry.
#define TAVORIN_REPLY_CASE_PAYLOAD(Operation, Type) \
  case Type:                                        \
    return client_->Reply(client_->Registries().registry##Operation##_, type, body, line_of);
// ONE and TWO share one case body, because the dispatch does not depend on how many members the
// payload has, only on Line existing for the response.
#define TAVORIN_REPLY_CASE_ONE TAVORIN_REPLY_CASE_PAYLOAD
#define TAVORIN_REPLY_CASE_TWO TAVORIN_REPLY_CASE_PAYLOAD
// Redefined for the second pass over operations.def. Here only Operation and Type are used, and
// Kind chooses whether a case is written.
#define TAVORIN_OPERATION(Operation, Response, Request, Type, Timeout, HasBody, Kind, ...) \
  TAVORIN_REPLY_CASE_##Kind(Operation, Type)
#include "client/requests/operations.def"
#undef TAVORIN_REPLY_CASE_NONE
#undef TAVORIN_REPLY_CASE_SHARED
#undef TAVORIN_REPLY_CASE_STATE
#undef TAVORIN_REPLY_CASE_PAYLOAD
#undef TAVORIN_REPLY_CASE_ONE
#undef TAVORIN_REPLY_CASE_TWO
      // A type without a payload kind returns a text that matches no row's expected line. The
      // row's EXPECT_EQ then fails and shows this text beside the row's table and JSON.
      default:
        return "no reply with a payload has this type";
    }
  }
};

// Each row is the message type, the reply's root table, flatc JSON and the expected line. The
// expected lines show enums as numbers: mode "NeverConnect" is expected as 2. Fields the JSON
// leaves out are expected at their defaults, as in the second GetFiles entry's 0, 0, false, 0, 0.
// An absent optional struct is expected as "-", as in the second location. Members not in the
// response are dropped: GetSnapshot's number_1 does not appear. A track_id written as 4294967295
// is expected as -1.
TEST_F(ReplyBodies, EveryReplyWithAPayloadReadsItsFields) {
  static constexpr ReplyRow kRows[] = {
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
  };
  // ExpectLines has flatc build every row's body in one batch. It stops the test if flatc reports
  // an error or returns a different number of bodies than rows. It then sends each body through
  // Reply in row order.
  ExpectLines(kRows);
}

// Kept as a separate test because one recording exercises every field of the recording and track
// tables. The expected line is split over three adjacent raw strings that the compiler joins. In
// it, track_type "Audio" reads as 1, codec "PCMU" as 6, pairs print as (7, 8), and unset optional
// structs print as "-".
TEST_F(ReplyBodies, RecordingsReadEveryField) {
  static constexpr ReplyRow kRows[] = {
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
  };
  // This uses the same path as the other test, so a mismatch reports this row's table and JSON.
  ExpectLines(kRows);
}

}  // namespace
}  // namespace tavorin::client
