#pragma once
// The element structs of the server client's data model: plain values, copied, moved, assigned and
// destroyed member by member (every copy, move and destructor is the compiler's). Structs are aggregates,
// so `File{token, mountpoint, ...}` is the member-wise constructor, except Recording and KeyedCodecIndex,
// which declare theirs. Where a struct has equality it is the
// defaulted member-wise comparison; lists that compare regardless of order are UnorderedList.
#include <array>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "client/model/lists.hpp"

namespace tavorin::client {

// ---- Storage ------------------------------------------------------------------------------------

struct File {
  std::uint64_t token = 0;
  std::string mountpoint;
  std::string path;
  std::uint64_t numchunks = 0;
  std::uint64_t chunksize = 0;
  bool automount = false;
  std::uint8_t state = 0;         // FileState: 0 Unmounted, 1 Mounted, 2 Mounting, 3 Unmounting
  std::uint8_t monitorstate = 0;  // FileMonitorState: 0 Unavailable, 1 Available
  bool operator==(const File&) const = default;
};

struct FileStatistics {
  std::uint64_t token = 0;
  std::uint64_t value1 = 0;
  std::uint64_t value2 = 0;
};

struct FilesStatistics {
  std::uint64_t time = 0;
  std::vector<FileStatistics> files;
};

struct Folder {
  std::string path;
  std::uint64_t value = 0;
};

struct SerialPort {
  std::string text1;
  std::string text2;
};

// ---- Recordings ---------------------------------------------------------------------------------

struct CodecIndex {
  std::uint64_t id = 0;
  std::uint8_t codec = 0;  // Codec
  std::string parameters;
  std::uint64_t time = 0;
  bool operator==(const CodecIndex&) const = default;
};

// One opaque 16-byte record of a track, copied byte for byte from the wire.
using Record16 = std::array<std::uint8_t, 16>;
using UlongPair = std::pair<std::uint64_t, std::uint64_t>;

// Its implicit move members move lists with inline storage, which do not throw although they are not
// marked so (see UnorderedList in lists.hpp); the same holds for the records below that hold such lists.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct RecordingTrack {
  std::int32_t id = -1;
  std::string token;
  std::uint8_t tracktype = 0;  // TrackType
  std::string description;
  bool fixedfiles = false;
  bool digitalsignatures = false;
  bool encrypt = false;
  std::int32_t flushfrequency = 0;
  bool recordonevent = false;
  std::int32_t preeventtimerecordonevent = 0;
  std::int32_t posteventtimerecordonevent = 0;
  // The short lists of the recording tree keep their usual few elements inside the record (see
  // ListStorage): a reply of thousands of recordings is read without an allocation per inner list.
  UnorderedList<std::uint64_t, 4> files;
  UncomparedList<Record16> pairlist1;
  UnorderedList<CodecIndex, 1> codecindices;
  UnorderedList<UlongPair, 1> pairlist2;
  bool operator==(const RecordingTrack&) const = default;
};

// Moves inline lists as RecordingTrack does.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct RecordingJobSourceTrack {
  std::uint64_t token = 0;
  std::int32_t recordingtrackid = 0;
  UnorderedList<std::string, 2> parameters;
  std::uint8_t state = 0;  // RecordingJobSourceTrackState
  std::string error;
  UnorderedList<std::string> activeparameters;
  bool operator==(const RecordingJobSourceTrack&) const = default;
};

// Moves inline lists as RecordingTrack does.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct RecordingJobSource {
  std::uint64_t token = 0;
  std::uint8_t type = 0;  // RecordingJobSourceType
  std::uint64_t receiver = 0;
  UnorderedList<RecordingJobSourceTrack, 1> tracks;
  bool operator==(const RecordingJobSource&) const = default;
};

// Moves inline lists as RecordingTrack does.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct RecordingJob {
  std::uint64_t token = 0;
  std::string name;
  bool enabled = false;
  std::uint64_t priority = 0;
  UnorderedList<RecordingJobSource, 1> sources;
  bool operator==(const RecordingJob&) const = default;
};

// One source of a recording job as a caller gives it to the add and change requests of the job; the
// server defines what the members mean.
struct RecordingJobSourceSetting {
  std::uint32_t numberA = 0;
  std::uint8_t byteA = 0;
  std::vector<std::string> textsA;
  std::string textA;
  std::string textB;
  std::string textC;
  std::vector<std::string> textsB;
  bool operator==(const RecordingJobSourceSetting&) const = default;
};

// Element of Recording::entries, ordered field by field.
struct RecordingEntry {
  std::int32_t number1 = 0;
  std::int32_t number2 = 0;
  float value1 = 0.0F;
  float value2 = 0.0F;
  auto operator<=>(const RecordingEntry&) const = default;
};

using Float3 = std::array<float, 3>;

// A recording's scalar fields: the first part of Recording, and all that RECORDINGADDED and
// RECORDINGCHANGED carry of one (client/notifications/notification_maps.hpp).
struct RecordingScalars {
  std::uint64_t token = 0;
  std::string text1;
  std::string name;
  std::string location;
  std::string description;
  std::string text5;
  std::string text6;
  std::uint64_t retentiontime = 0;
  bool adaptivestreaming = false;
  bool relativelocation = false;
  double orientation = 0.0;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<std::uint64_t> activejob;
  std::uint16_t recordingtype = 0;  // RecordingType
  bool operator==(const RecordingScalars&) const = default;
};

// Moves inline lists as RecordingTrack does.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct Recording : RecordingScalars {
  // Provided (so not an aggregate): a reply's list of thousands of recordings is a std::vector, whose
  // emplace_back() would zero-fill each one before its members' initialisers run anyway.
  Recording() { token = std::numeric_limits<std::uint64_t>::max(); }
  Recording(std::uint64_t token, std::string text1, std::string name, std::string location, std::string description,
            std::string text5, std::string text6, std::uint64_t retentiontime, bool adaptivestreaming,
            bool relativelocation, double orientation, std::optional<double> latitude, std::optional<double> longitude,
            std::vector<RecordingJob> jobs, std::vector<RecordingTrack> tracks, std::optional<std::uint64_t> activejob,
            std::uint16_t recordingtype, std::optional<float> optional1, std::optional<float> optional2,
            std::set<RecordingEntry> entries, std::uint64_t value11, bool flag17, const Float3& vector1,
            const Float3& vector2)
      : RecordingScalars{token,
                         std::move(text1),
                         std::move(name),
                         std::move(location),
                         std::move(description),
                         std::move(text5),
                         std::move(text6),
                         retentiontime,
                         adaptivestreaming,
                         relativelocation,
                         orientation,
                         latitude,
                         longitude,
                         activejob,
                         recordingtype},
        jobs(std::move(jobs)),
        tracks(ListFrom<ListStorage<RecordingTrack, 4>>(std::move(tracks))),
        optional1(optional1),
        optional2(optional2),
        entries(std::move(entries)),
        value11(value11),
        flag17(flag17),
        vector1(vector1),
        vector2(vector2) {}
  UnorderedList<RecordingJob, 1> jobs;
  // Compares in order. A recording's usual few tracks (video, audio, metadata) stay inside the record:
  // a reply of thousands of recordings is read without an allocation per recording.
  ListStorage<RecordingTrack, 4> tracks;
  std::optional<float> optional1;
  std::optional<float> optional2;
  std::set<RecordingEntry> entries;
  std::uint64_t value11 = 0;
  bool flag17 = false;
  Float3 vector1{0.0F, 10.0F, 0.0F};
  Float3 vector2{90.0F, 0.0F, 0.0F};
  bool operator==(const Recording&) const = default;
};

struct Receiver {
  std::uint64_t token = 0;
  std::uint8_t mode = 0;  // ReceiverMode
  std::string mediauri;
  bool autocreated = false;
  std::string text2;
  std::string text3;
  UnorderedList<std::string> parameters;
  std::uint8_t value7 = 0;
  bool operator==(const Receiver&) const = default;
};

struct LatLong {
  double latitude = 0.0;
  double longitude = 0.0;
  bool operator==(const LatLong&) const = default;
};

struct Location {
  explicit Location(std::uint64_t value) : value(value) {}
  Location(std::uint64_t value, const std::optional<LatLong>& latlong) : value(value), latlong(latlong) {}
  std::uint64_t value = 0;
  std::optional<LatLong> latlong;
};

struct TrackStatistics {
  std::int32_t id = 0;
  std::uint64_t value = 0;
  bool operator==(const TrackStatistics&) const = default;
};

struct RecordingStatistics {
  std::uint64_t time = 0;
  std::vector<TrackStatistics> tracks;  // compares in order
  bool operator==(const RecordingStatistics&) const = default;
};

// ---- Logs, statistics and devices carried by replies ----------------------------------------------

struct LogMessage {
  std::uint64_t time = 0;
  std::uint8_t level = 0;
  std::string message;
  bool operator==(const LogMessage&) const = default;
};

// The five single-list log values below exist for callers that hold a whole log as one value; no reply or
// notification fills them.
struct PluginLogMessages {
  std::vector<LogMessage> messages;
};
struct RecordingLogMessages {
  std::vector<LogMessage> messages;
};

struct RecordingJobLog {
  std::uint64_t token = 0;
  std::vector<LogMessage> messages;
};

struct RecordingJobSourceTrackKey {
  std::uint64_t recordingJobToken = 0;
  std::uint64_t recordingJobSourceToken = 0;
  std::uint64_t recordingJobSourceTrackToken = 0;
};

struct RecordingJobSourceTrackLog {
  RecordingJobSourceTrackKey key;
  std::vector<LogMessage> messages;
};

struct RecordingTrackLog {
  std::int32_t trackid = 0;
  std::vector<LogMessage> messages;
};

struct RecordingJobLogs {
  std::vector<RecordingJobLog> logs;
};
struct RecordingJobSourceTrackLogs {
  std::vector<RecordingJobSourceTrackLog> logs;
};
struct RecordingTrackLogs {
  std::vector<RecordingTrackLog> logs;
};

struct ObjectTrackStatistics {
  std::int16_t kind = 0;
  std::int64_t value1 = 0;
  std::int64_t value2 = 0;
  std::int64_t value3 = 0;
};

struct HardwareStatsSample {
  std::uint16_t number = 0;
  std::uint8_t byte1 = 0;
  std::uint8_t byte2 = 0;
  std::uint8_t byte3 = 0;
  std::uint64_t value = 0;
};

struct HardwareStatsDevice {
  std::string text1;
  std::string text2;
  double value1 = 0.0;
  double value2 = 0.0;
  double value3 = 0.0;
  std::uint8_t flag = 0;
  std::vector<HardwareStatsSample> samples;
};

struct HardwareStatsEntry {
  std::string text1;
  std::string text2;
  std::int32_t number1 = 0;
  std::int32_t number2 = 0;
  std::uint64_t value1 = 0;
  std::uint64_t value2 = 0;
  std::int32_t number3 = 0;
};

struct HardwareStats {
  std::uint64_t value1 = 0;
  std::vector<HardwareStatsDevice> devices;
  double floatValue = 0.0;
  std::uint64_t value2 = 0;
  std::uint64_t value3 = 0;
  std::vector<HardwareStatsEntry> entries;
};

// ---- Users and access ------------------------------------------------------------------------------

struct User {
  std::uint64_t token = 0;
  std::string username;
  std::uint64_t group = 0;          // token of the user's Group
  std::vector<std::uint64_t> list;  // compares in order
  bool operator==(const User&) const = default;
};

struct Group {
  std::uint64_t token = 0;
  std::string name;
  std::string text2;
  bool flag1 = false;
  bool flag2 = false;
  bool flag3 = false;
  bool flag4 = false;
  bool flag5 = false;
  bool flag6 = false;
  bool flag7 = false;
  bool flag8 = false;
  bool flag9 = false;
  bool flag10 = false;
  bool flag11 = false;
  bool flag12 = false;
  UnorderedList<std::uint64_t> list;
  bool flag13 = false;
  bool flag14 = false;
  bool flag15 = false;
  bool flag16 = false;
  bool flag17 = false;
  bool flag18 = false;
  bool flag19 = false;
  bool flag20 = false;
  bool operator==(const Group&) const = default;
};

struct OnvifUser {
  std::uint64_t token = 0;
  std::string username;
  std::uint8_t userlevel = 0;
  bool operator==(const OnvifUser&) const = default;
};

struct UserDevice {
  std::uint64_t token = 0;
  std::string text1;
  std::string text2;
  std::uint64_t value = 0;
};

struct Ldap {
  bool flag1 = false;
  std::string text1;
  std::uint16_t port = 0;
  bool flag2 = false;
  std::string text2;
  std::string text3;
  std::string text4;
  std::string text5;
  std::string text6;
  bool operator==(const Ldap&) const = default;
};

struct Mqtt {
  std::string text1;
  std::uint16_t port = 0;
  std::string text2;
  std::string text3;
  bool flag = false;
  std::string text4;
};

// ---- Configuration objects -------------------------------------------------------------------------

struct LayoutView {
  std::uint64_t token = 0;
  std::int32_t number1 = 0;  // 0 in every view of a window's first list
  std::int32_t number2 = 0;
  std::int32_t number3 = 0;
  std::int32_t number4 = 0;
  std::int32_t number5 = 0;
};

struct LayoutWindow {
  std::uint64_t token = 0;
  bool flag1 = false;
  bool flag2 = false;
  std::int32_t number1 = 0;
  std::int32_t number2 = 0;
  std::int32_t number3 = 0;
  std::int32_t number4 = 0;
  std::int32_t number5 = 0;
  std::int32_t number6 = 0;
  std::int32_t number7 = 0;
  std::int32_t number8 = 0;
  std::int32_t number9 = 0;
  std::int32_t number10 = 0;
  std::vector<LayoutView> views1;
  std::vector<LayoutView> views2;
};

struct Layout {
  std::uint64_t token = 0;
  std::uint64_t value = 0;  // not transmitted
  std::string name;
  std::vector<LayoutWindow> windows;
  bool flag = false;
};

struct Map {
  std::uint64_t token = 0;
  std::string text1;
  std::string text2;
  std::string text3;
  std::uint64_t value = 0;
  bool operator==(const Map&) const = default;
};

struct NodeAddress {
  std::string text;
  std::int32_t number = 0;
  bool operator==(const NodeAddress&) const = default;
};

struct Node {
  std::uint64_t token = 0;
  std::string text1;
  std::string text2;
  bool flag1 = false;
  bool flag2 = false;
  bool flag3 = false;
  bool flag4 = false;
  std::vector<std::string> texts;
  bool flag5 = false;
  NodeAddress address1;
  std::string text3;
  bool flag6 = false;
  NodeAddress address2;
  std::vector<NodeAddress> addresses;
};

struct Plugin {
  std::uint64_t token = 0;
  std::string text1;
  bool flag = false;
  std::string text2;
  std::uint64_t value = 0;
  std::uint8_t byte1 = 0;
  std::string text3;
};

struct RtmpOutput {
  std::uint64_t token = 0;
  std::string text1;
  std::uint64_t value = 0;
  std::string text2;
  std::string text3;
  std::uint16_t port = 0;
  std::string text4;
};

struct SmtpServer {
  std::uint64_t token = 0;
  std::string text1;
  std::string text2;
  std::uint16_t port = 0;
  std::string text3;
  std::string text4;
  std::string text5;
  std::string text6;
};

struct Bookmark {
  std::uint64_t token = 0;
  std::string text1;
  std::vector<std::uint64_t> list1;
  std::vector<std::uint64_t> list2;
  std::vector<std::uint64_t> list3;
  std::uint64_t value1 = 0;
  std::uint64_t value2 = 0;
  std::string text2;
};

struct Clip {
  std::uint64_t token = 0;
  std::string text1;
  std::vector<std::uint64_t> list;
  std::uint64_t value1 = 0;
  std::uint64_t value2 = 0;
  std::uint64_t value3 = 0;
  std::uint64_t value4 = 0;
  std::string text2;
};

struct IOName {
  std::int32_t number = 0;
  std::string text;
};

struct IOPort {
  std::int32_t number = 0;
  std::uint8_t kind = 0;
  bool flag1 = false;
  bool flag2 = false;
};

struct IO {
  std::string text;
  std::vector<IOName> names;
  std::vector<IOPort> ports1;
  std::vector<IOPort> ports2;
};

// ---- Displays ----------------------------------------------------------------------------------------

// Panes compare without `byte1` and `text`, which report the pane's momentary state, not its setup.
struct DisplayPane {
  std::uint64_t token = 0;
  std::int16_t number1 = 0;
  std::int16_t number2 = 0;
  std::int16_t number3 = 0;
  std::int16_t number4 = 0;
  std::uint8_t byte1 = 1;
  std::string text;
  std::uint64_t value1 = 0;
  std::uint64_t value2 = 0;
  std::int32_t number5 = 0;
  friend bool operator==(const DisplayPane& a, const DisplayPane& b) {
    return std::tie(a.token, a.number1, a.number2, a.number3, a.number4, a.value1, a.value2, a.number5) ==
           std::tie(b.token, b.number1, b.number2, b.number3, b.number4, b.value1, b.value2, b.number5);
  }
};

struct DisplayLayout {
  std::uint64_t token = 0;
  std::int16_t number1 = 0;
  std::int16_t number2 = 0;
  UnorderedList<DisplayPane> panes;
  bool operator==(const DisplayLayout&) const = default;
};

struct DisplayState {
  std::uint64_t value1 = 0;
  std::vector<DisplayLayout> layouts;
  std::uint64_t value2 = 0;
};

// The members from `value2` on travel in the display's nested state table.
struct Display {
  std::uint64_t token = 0;
  std::string text1;
  std::string text2;
  std::string text3;
  std::uint64_t value1 = 0;
  std::uint64_t value2 = 0;
  std::int16_t number = 0;
  std::string text4;
  std::vector<DisplayLayout> layouts;
  std::uint64_t value3 = 0;
};

// ---- Event actions -----------------------------------------------------------------------------------

struct TokenText {
  std::uint64_t token = 0;
  std::string text;
};

struct TokenNumberText {
  std::uint64_t token = 0;
  std::int32_t number = 0;
  std::string text;
};

struct TextNumberText {
  std::string text1;
  std::int32_t number = 0;
  std::string text2;
};

struct EventActionInput {
  std::uint8_t type = 0;
  std::string text;
  std::vector<TokenText> list1;
  std::vector<TokenNumberText> list2;
  std::vector<TextNumberText> list3;
  std::vector<TokenText> list4;
  std::vector<TokenText> list5;
  std::vector<TokenNumberText> list6;
};

struct EventActionOutput {
  std::uint8_t type = 0;
  std::string text;
  std::vector<std::uint64_t> list1;
  std::vector<std::uint64_t> list2;
  std::vector<std::uint32_t> list3;
  std::vector<TextNumberText> list4;
  std::vector<TokenNumberText> list5;
  std::vector<TokenText> list6;
};

struct EventAction {
  std::uint64_t token = 0;
  std::string name;
  std::vector<EventActionInput> inputs;
  std::vector<EventActionOutput> outputs;
  bool flag = false;
};

// The entries that the add and change requests of an event action send are the records that the
// server reports back in its event actions: one shape each, so one type each. A signed triple is a
// token-number-text whose number is signed, which TokenNumberText already is.
using EventActionEntryA = EventActionInput;
using EventActionEntryB = EventActionOutput;
using TokenSignedText = TokenNumberText;

// ---- Other configuration objects -------------------------------------------------------------------

struct NodeRecordings {
  std::uint64_t token = 0;
  std::string text1;
  std::string text2;
  std::uint16_t number = 0;
  std::string text3;
  std::vector<Recording> recordings;
};

struct ScheduleEntries {
  std::vector<std::uint32_t> values;
  std::uint64_t value = 0;
};

struct Schedule {
  std::uint64_t token = 0;
  std::string name;
  ScheduleEntries entries;
  bool flag = false;
};

struct MediaProfile {
  std::string text1;
  std::string text2;
  std::uint64_t value1 = 0;
  std::uint64_t value2 = 0;
};

// The optional group of a media profile that SetMediaProfile sends (its MediaProfileTableA).
struct MediaProfileGroup {
  std::int8_t firstByte = 0;
  std::int8_t secondByte = 0;
  std::int8_t thirdByte = 0;
  std::uint32_t value = 0;
};

struct ShellyDeviceInput {
  std::int32_t number = 0;
  bool flag = false;
};

struct ShellyDeviceOutput {
  std::int32_t number = 0;
  bool flag = false;
  std::optional<double> value;
  std::optional<bool> flag2;
};

struct ShellyDevice {
  std::uint64_t token = 0;
  std::string text1;
  std::string text2;
  std::string text3;
  bool flag = false;
  std::vector<ShellyDeviceInput> inputs;
  std::vector<ShellyDeviceOutput> outputs;
  std::uint64_t value = 0;
};

// ---- State items of known shape ----------------------------------------------------------------------

struct SpatialItem {
  std::uint64_t token = 0;
  bool flag = false;
  std::string name;
  std::array<float, 3> vector1{};
  std::array<float, 3> vector2{};
  float number = 0;
};

struct TypedString {
  std::uint8_t type = 0;
  std::string text;
};

struct NumberedStrings {
  std::int32_t number1 = 0;
  std::int32_t number2 = 0;
  std::int32_t number3 = 0;
  std::string text1;
  std::string text2;
  std::uint64_t value = 0;
};

struct TextByte {
  std::string text;
  std::uint8_t value = 0;
};

struct StringPair {
  std::string text1;
  std::string text2;
  std::uint8_t flag = 0;
};

struct ByteIntTriple {
  std::uint8_t flag = 0;
  std::int32_t number1 = 0;
  std::int32_t number2 = 0;
  bool operator==(const ByteIntTriple&) const = default;
};

struct ValueTextItem {
  std::uint64_t value1 = 0;
  std::uint64_t value2 = 0;
  std::uint64_t value3 = 0;
  std::uint64_t value4 = 0;
  std::string text1;
  std::string text2;
  std::string text3;
  bool operator==(const ValueTextItem&) const = default;
};

struct Item8101Pair {
  std::int32_t number1 = 0;
  std::int32_t number2 = 0;
};

struct Item8101Entry {
  Item8101Pair pair;
  std::int32_t number1 = 0;
  std::int32_t number2 = 0;
  std::int32_t number3 = 0;
  std::int32_t number4 = 0;
  std::int32_t number5 = 0;
  std::int32_t number6 = 0;
};

struct Item8101Group {
  std::string name;
  std::vector<Item8101Entry> entries;
};

struct Item8101Options {
  std::uint8_t byte1 = 0;
  std::vector<std::uint8_t> list1;
  std::uint8_t byte2 = 0;
  std::vector<std::uint8_t> list2;
  std::uint8_t byte3 = 0;
  std::vector<std::uint8_t> list3;
  std::int32_t number1 = 0;
  std::int32_t number2 = 0;
  std::int32_t number3 = 0;
};

struct Item8101Triple {
  std::int32_t number1 = 0;
  std::int32_t number2 = 0;
  std::int32_t number3 = 0;
};

struct Item8101Settings {
  std::optional<Item8101Options> options1;
  std::optional<Item8101Triple> triple1;
  std::optional<Item8101Options> options2;
  std::optional<Item8101Triple> triple2;
  std::optional<Item8101Options> options3;
  std::optional<Item8101Triple> triple3;
};

struct Item8101Bytes {
  std::uint8_t byte1 = 0;
  std::uint8_t byte2 = 0;
  std::uint8_t byte3 = 0;
  std::int32_t number = 0;
  bool operator==(const Item8101Bytes&) const = default;
};

struct Item8101Number {
  std::int32_t number = 0;
  bool operator==(const Item8101Number&) const = default;
};

struct Item8101Record {
  std::uint64_t token = 0;
  std::string name;
  std::int32_t number1 = 0;
  std::int32_t number2 = 0;
  std::int32_t number3 = 0;
  std::int32_t number4 = 0;
  std::optional<Item8101Bytes> bytes;
  std::optional<Item8101Number> number;
};

struct Item8101 {
  std::uint64_t token = 0;
  std::int16_t kind = 0;
  std::string name;
  std::vector<Item8101Group> groups;
  Item8101Settings settings;
  std::vector<Item8101Record> records;
};

// ---- Values that callers build; no reply or notification fills them ----------------------------------

struct TextListItem {
  std::int32_t number = 0;
  std::uint8_t flag = 0;
  UnorderedList<std::string> list1;
  std::string text1;
  std::string text2;
  std::string text3;
  UnorderedList<std::string> list2;
  bool operator==(const TextListItem&) const = default;
};

struct PortTextSettings {
  std::string text1;
  std::uint16_t port = 0;
  std::string text2;
  std::string text3;
  bool flag = false;
};

struct ValueTriple {
  std::uint64_t value1 = 0;
  std::uint64_t value2 = 0;
  std::uint64_t value3 = 0;
};

// A codec entry under a key: the id, codec and parameters of a CodecIndex (not its time).
struct KeyedCodecIndex {
  KeyedCodecIndex() = default;
  KeyedCodecIndex(std::uint64_t key, const CodecIndex& index)
      : key(key), id(index.id), codec(index.codec), parameters(index.parameters) {}
  std::uint64_t key = 0;
  std::uint64_t id = 0;
  std::uint8_t codec = 0;  // Codec
  std::string parameters;
};

}  // namespace tavorin::client
