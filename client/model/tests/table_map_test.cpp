// The record maps and their engine: build -> read gives the record back, the builder keeps the
// protocol's part and field order (the same bytes as flatc's own create function), defaults and
// optional values are stored or left out as the protocol says, and required fields are enforced.
// A field id that the .fbs gets wrong is not caught here (reader and builder share the generated code);
// only the transcription check against the protocol's tables can catch that.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

#include "client/model/builders.hpp"
#include "client/model/records.hpp"
#include "client/model/records_objects.hpp"
#include "client/model/records_stats.hpp"
#include "client/model/records_users.hpp"
#include "client/model/verify_body.hpp"

namespace tavorin::client {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <class Native>
Bytes BuildRoot(const Native& native) {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(BuildRecord(b, native));
  return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

template <class Native>
const typename TableMap<Native>::Table& Root(const Bytes& body) {
  EXPECT_TRUE(VerifyBody<typename TableMap<Native>::Table>(body.data(), body.size()));
  return *flatbuffers::GetRoot<typename TableMap<Native>::Table>(body.data());
}

template <class Native>
Native ReadBack(const Native& native) {
  const Bytes body = BuildRoot(native);
  Native out;
  EXPECT_EQ(ReadRecord(Root<Native>(body), out), nullptr);
  return out;
}

bool Stored(const void* table, flatbuffers::voffset_t vt) {
  return static_cast<const flatbuffers::Table*>(table)->CheckField(vt);
}

Recording SampleRecording() {
  Recording r;
  r.token = 77;
  r.text1 = "t1";
  r.name = "Gate";
  r.location = "";
  r.description = "North gate";
  r.text6 = "t6";
  r.retentiontime = 86400;
  r.adaptivestreaming = true;
  r.orientation = -12.5;
  r.latitude = 51.5;
  r.longitude = -0.125;
  r.activejob = 0;
  r.recordingtype = 4;
  r.value11 = 9;
  r.flag17 = true;
  r.vector1 = {1.0F, 2.0F, 3.0F};
  r.vector2 = {0.0F, 0.0F, 4.5F};
  RecordingTrack track;
  track.id = -1;
  track.token = "video";
  track.tracktype = 6;
  track.flushfrequency = 3;
  track.files = {1, 0xFFFF'FFFF'FFFF'FFFFULL};
  track.pairlist1 = {Record16{1, 2, 3}};
  track.codecindices = {CodecIndex{1, 4, "main", 5}, CodecIndex{2, 6, "", 0}};
  track.pairlist2 = {{1, 2}, {3, 4}};
  track.recordonevent = true;
  track.preeventtimerecordonevent = 5;
  r.tracks = {track, RecordingTrack{}};
  r.tracks[1].pairlist2 = {};
  RecordingJobSourceTrack source_track{7, -2, {"a", ""}, 2, "lost", {}};
  r.jobs = {RecordingJob{8, "job", true, 2, {RecordingJobSource{9, 1, 10, {source_track}}}}, RecordingJob{}};
  return r;
}

TEST(TableMap, RecordsReadBackAsBuilt) {
  const File file{1, "/mnt/a", "/data/a.tvn", 16, 1048576, true, 2, 1};
  EXPECT_EQ(ReadBack(file), file);
  const Receiver receiver{5, 2, "rtsp://camera/1", true, "", "b", {"x=1", "y=2"}, 7};
  EXPECT_EQ(ReadBack(receiver), receiver);
  const LogMessage log{123, 4, "text; with; pieces"};
  EXPECT_EQ(ReadBack(log), log);
  const Recording recording = SampleRecording();
  const Recording back = ReadBack(recording);
  EXPECT_EQ(back, recording);
  ASSERT_EQ(back.tracks.size(), 2u);
  ASSERT_EQ(back.tracks[0].pairlist1.size(), 1u);
  EXPECT_EQ(back.tracks[0].pairlist1[0], (Record16{1, 2, 3})) << "uncompared list, checked by hand";
  EXPECT_EQ(back.jobs[0].sources[0].tracks[0].recordingtrackid, -2) << "widened to 64 bits and back";
}

template <class Map>
typename Map::Native ReadBackAs(const typename Map::Native& native, const char* expected_missing = nullptr) {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(BuildTable<Map>(b, native));
  EXPECT_TRUE(VerifyBody<typename Map::Table>(b.GetBufferPointer(), b.GetSize()));
  typename Map::Native out{};
  const char* missing = ReadTable<Map>(*flatbuffers::GetRoot<typename Map::Table>(b.GetBufferPointer()), out);
  EXPECT_STREQ(missing, expected_missing) << Map::kName;
  return out;
}

TEST(TableMap, UserFamily) {
  Group group{3,     "Operators", "second", true,   false, true,  false, false, true,  false, false, true,
              false, false,       true,     {5, 6}, true,  false, false, true,  false, false, false, true};
  EXPECT_EQ(ReadBack(group), group);
  EXPECT_EQ(ReadBackAs<GroupAddedMap>(group), group);
  EXPECT_EQ(ReadBackAs<GroupChangedMap>(group), group);
  {
    // The first flag after the second text is field 15, alone.
    Group only;
    only.flag1 = true;
    const Bytes body = BuildRoot(only);
    const auto& t = Root<Group>(body);
    EXPECT_TRUE(t.flag_15());
    for (flatbuffers::voffset_t id = 2; id <= 23; ++id) {
      if (id != 5 && id != 14 && id != 15) {
        EXPECT_FALSE(Stored(&t, static_cast<flatbuffers::voffset_t>(4 + 2 * id))) << id;
      }
    }
  }
  const OnvifUser onvif{4, "viewer", 0};
  EXPECT_EQ(ReadBack(onvif), onvif) << "level 0 is stored: the default is 1";
  {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(schema::CreateOnvifUser(b, 4, b.CreateString("n")));
    OnvifUser out;
    ASSERT_EQ(ReadRecord(*flatbuffers::GetRoot<schema::OnvifUser>(b.GetBufferPointer()), out), nullptr);
    EXPECT_EQ(out.userlevel, 1) << "absent level";
  }
  ReadBackAs<TableMap<OnvifUser>>(OnvifUser{0, "x", 1}, "OnvifUser");  // token 0 fails a list element
  EXPECT_EQ(ReadBackAs<OnvifUserChangedMap>(OnvifUser{0, "", 2}), (OnvifUser{0, "", 2}));

  const User user{7, "admin", 3, {9, 8}};
  EXPECT_EQ(ReadBack(user), user);
  EXPECT_EQ(ReadBackAs<UserAddedMap>(user), user);
  EXPECT_EQ(ReadBackAs<UserChangedMap>(user), (User{7, "", 3, {9, 8}}));

  const UserDevice device{1, "phone", "", 12};
  const UserDevice back = ReadBackAs<UserDeviceRemovedMap>(device);
  EXPECT_EQ(std::tie(back.token, back.text1, back.text2, back.value),
            std::tie(device.token, device.text1, device.text2, device.value));
  flatbuffers::FlatBufferBuilder b;
  b.Finish(schema::CreateUserDeviceAdded(b));
  UserDevice none;
  EXPECT_STREQ(
      ReadTable<UserDeviceAddedMap>(*flatbuffers::GetRoot<schema::UserDeviceAdded>(b.GetBufferPointer()), none),
      "UserDevice message");
}

// Records without an equality: build, read back, build again; a member lost on the way changes the bytes.
template <class Native>
void ExpectStableRoundTrip(const Native& native) {
  const Bytes first = BuildRoot(native);
  const Native back = ReadBack(native);
  EXPECT_EQ(BuildRoot(back), first) << TableMap<Native>::kName;
}

TEST(TableMap, ConfigurationObjects) {
  ExpectStableRoundTrip(Plugin{1, "p", true, "q", 2, 3, "r"});
  ExpectStableRoundTrip(RtmpOutput{1, "rtmp://x", 2, "a", "b", 1935, "c"});
  ExpectStableRoundTrip(SmtpServer{1, "a", "b", 25, "c", "d", "e", "f"});
  ExpectStableRoundTrip(Bookmark{1, "t", {1, 2}, {3}, {}, 10, 20, "m"});
  ExpectStableRoundTrip(Clip{1, "c", {4}, 1, 2, 3, 4, "x"});
  ExpectStableRoundTrip(Mqtt{"host", 1883, "u", "p", true, "topic"});
  const Ldap ldap{true, "ldap://x", 389, true, "a", "b", "c", "d", "e"};
  EXPECT_EQ(ReadBack(ldap), ldap);
  {
    const Bytes body = BuildRoot(Ldap{});
    EXPECT_TRUE(Root<Ldap>(body).text_8() != nullptr) << "strings are written even when empty";
    EXPECT_FALSE(Stored(&Root<Ldap>(body), schema::LDAPSettings::VT_NUMBER_2));
  }

  // A node's two embedded addresses are always written; absent ones read as empty addresses.
  Node node;
  node.token = 5;
  node.texts = {"a", "b"};
  node.address2 = {"10.0.0.1", 80};
  node.addresses = {{"x", 1}, {"", 0}};
  ExpectStableRoundTrip(node);
  const Bytes body = BuildRoot(node);
  EXPECT_NE(Root<Node>(body).item_9(), nullptr);
  flatbuffers::FlatBufferBuilder b;
  b.Finish(schema::CreateNode(b, 5));
  Node bare;
  ASSERT_EQ(ReadRecord(*flatbuffers::GetRoot<schema::Node>(b.GetBufferPointer()), bare), nullptr);
  EXPECT_EQ(bare.address1, NodeAddress{});
  EXPECT_TRUE(bare.addresses.empty());
}

TEST(TableMap, StatisticsAndLogs) {
  ExpectStableRoundTrip(SerialPort{"COM1", "USB serial"});
  ExpectStableRoundTrip(Folder{"/data", 7});
  ExpectStableRoundTrip(ObjectTrackStatistics{-3, -1, 2, 3});
  ExpectStableRoundTrip(FilesStatistics{99, {FileStatistics{1, 2, 3}, FileStatistics{4, 0, 6}}});
  ExpectStableRoundTrip(RecordingJobLog{5, {LogMessage{1, 2, "a"}}});
  RecordingJobSourceTrackLog keyed;
  keyed.key = {1, 2, 3};
  keyed.messages = {LogMessage{4, 5, "b"}};
  const RecordingJobSourceTrackLog back = ReadBack(keyed);
  EXPECT_EQ(back.key.recordingJobSourceToken, 2u);
  EXPECT_EQ(back.key.recordingJobSourceTrackToken, 3u);
  EXPECT_EQ(back.messages, keyed.messages);
  ExpectStableRoundTrip(RecordingTrackLog{-1, {}});

  HardwareStats stats;
  stats.value1 = 1;
  stats.devices = {HardwareStatsDevice{"gpu0", "GPU", 0.5, 1.5, 2.5, 1, {HardwareStatsSample{1, 2, 3, 4, 5}}}};
  stats.floatValue = 0.25;
  stats.entries = {HardwareStatsEntry{"disk", "sda", 1, 2, 3, 4, -1}};
  ExpectStableRoundTrip(stats);
  const Bytes body = BuildRoot(stats);
  const auto& t = Root<HardwareStats>(body);
  EXPECT_STREQ(t.entries_1()->Get(0)->id()->c_str(), "gpu0") << "the device's first text is its identifier";
  EXPECT_EQ(t.entries_5()->Get(0)->number_6(), 0xFFFF'FFFF'FFFF'FFFFULL) << "widened from 32 bits";

  // A file statistics sample without its list fails.
  flatbuffers::FlatBufferBuilder b;
  b.Finish(schema::CreateFileStatistics(b, 1));
  FilesStatistics none;
  EXPECT_STREQ(ReadRecord(*flatbuffers::GetRoot<schema::FileStatistics>(b.GetBufferPointer()), none), "FileStatistics");
}

TEST(TableMap, LayoutConversion) {
  Layout layout;
  layout.token = 9;
  layout.value = 1234;  // not transmitted
  layout.flag = true;
  LayoutWindow window;
  window.token = 1;
  window.flag2 = true;
  window.number10 = -5;
  window.views1 = {LayoutView{11, 7, 1, 2, 3, 4}};
  window.views2 = {LayoutView{12, 7, 1, 2, 3, 4}};
  layout.windows = {window, LayoutWindow{}};

  flatbuffers::FlatBufferBuilder b;
  b.Finish(BuildLayout(b, layout));
  const auto* table = flatbuffers::GetRoot<schema::Layout>(b.GetBufferPointer());
  ASSERT_TRUE(VerifyBody<schema::Layout>(b.GetBufferPointer(), b.GetSize()));
  const auto* first = table->views()->Get(0)->items_13()->Get(0);
  EXPECT_FALSE(Stored(first, schema::LayoutViewItem::VT_NUMBER_5)) << "no field 5 in the first list";
  EXPECT_EQ(table->views()->Get(0)->items_14()->Get(0)->number_5(), 7u);
  const auto* empty = table->views()->Get(1);
  for (flatbuffers::voffset_t id = 0; id <= 12; ++id) {
    EXPECT_FALSE(Stored(empty, static_cast<flatbuffers::voffset_t>(4 + 2 * id))) << id;
  }
  ASSERT_NE(empty->items_13(), nullptr);

  const Layout back = ReadLayout(table);
  EXPECT_EQ(back.value, 0u);
  EXPECT_EQ(back.token, 9u);
  ASSERT_EQ(back.windows.size(), 2u);
  EXPECT_EQ(back.windows[0].number10, -5);
  EXPECT_EQ(back.windows[0].views1[0].number1, 0) << "read as 0 from the first list";
  EXPECT_EQ(back.windows[0].views1[0].number5, 4);
  EXPECT_EQ(back.windows[0].views2[0].number1, 7);
  Layout expected = layout;
  expected.value = 0;
  expected.windows[0].views1[0].number1 = 0;
  EXPECT_EQ(BuildRoot(back), BuildRoot(expected));

  // No views and no name on the wire: no windows, empty name.
  b.Clear();
  b.Finish(schema::CreateLayout(b, 3));
  const Layout bare = ReadLayout(flatbuffers::GetRoot<schema::Layout>(b.GetBufferPointer()));
  EXPECT_TRUE(bare.name.empty());
  EXPECT_TRUE(bare.windows.empty());
}

TEST(TableMap, IoItemList) {
  const std::vector<IO> items{
      IO{"", {}, {}, {}},
      IO{"relay", {IOName{0, ""}, IOName{3, "x"}}, {IOPort{1, 0, false, false}}, {IOPort{0, 2, true, true}}}};
  flatbuffers::FlatBufferBuilder b;
  const auto offsets = BuildIoItemList(b, items);
  ASSERT_EQ(offsets.size(), 2u);
  b.Finish(b.CreateVector(offsets));
  // The bare item has all four fields: an empty name and three empty lists.
  const auto* list = flatbuffers::GetRoot<flatbuffers::Vector<flatbuffers::Offset<schema::ServerMessage8128Item>>>(
      b.GetBufferPointer());
  const auto* bare = list->Get(0);
  ASSERT_NE(bare->name(), nullptr);
  ASSERT_NE(bare->list_1(), nullptr);
  ASSERT_NE(bare->inputs(), nullptr);
  ASSERT_NE(bare->outputs(), nullptr);
  const auto* entry = list->Get(1)->list_1()->Get(0);
  EXPECT_FALSE(Stored(entry, schema::ServerMessage8128ItemEntry::VT_NUMBER_0));
  EXPECT_NE(entry->text_1(), nullptr);
  const auto* input = list->Get(1)->inputs()->Get(0);
  EXPECT_TRUE(Stored(input, schema::ServerMessage8128ItemInput::VT_NUMBER_0));
  EXPECT_FALSE(Stored(input, schema::ServerMessage8128ItemInput::VT_STATE));
  EXPECT_EQ(list->Get(1)->outputs()->Get(0)->state(), 2);
  for (const IO& io : items) ExpectStableRoundTrip(io);
}

TEST(TableMap, NamedListBuildersAndHelpers) {
  flatbuffers::FlatBufferBuilder b;
  const std::vector<File> files{File{2, "a", "b"}, File{1, "c", "d"}};
  const auto offsets = BuildFileList(files, b);
  ASSERT_EQ(offsets.size(), 2u);
  b.Finish(b.CreateVector(offsets));
  const auto* list = flatbuffers::GetRoot<flatbuffers::Vector<flatbuffers::Offset<schema::File>>>(b.GetBufferPointer());
  EXPECT_EQ(list->Get(0)->token(), 2u) << "input order";
  EXPECT_TRUE(TokenLess()(files[1], files[0]));
  EXPECT_FALSE(TokenLess()(File{0xFFFF'FFFF'FFFF'FFFFULL, "", ""}, File{1, "", ""}));
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(SplitLogMessageText(LogMessage{0, 0, "a;;b"}), (Pieces{"a", "", "b"}));
  EXPECT_EQ(SplitLogMessageText(LogMessage{0, 0, ""}), (Pieces{""}));
  EXPECT_EQ(SplitLogMessageText(LogMessage{0, 0, "plain"}), (Pieces{"plain"}));
}

// The builders of the state's element lists, read back by field id: the element of field 49 in field
// order, a location's position only when it has one, a display's state always.
TEST(TableMap, NamedStateListBuildersWriteByFieldId) {
  using Raw = flatbuffers::Vector<flatbuffers::Offset<flatbuffers::Table>>;
  const auto finish = [](flatbuffers::FlatBufferBuilder& b, const auto& offsets) {
    b.Finish(b.CreateVector(offsets));
    return flatbuffers::GetRoot<Raw>(b.GetBufferPointer());
  };
  {
    flatbuffers::FlatBufferBuilder b;
    const auto* list = finish(b, BuildSubscribeItem49List({ByteIntTriple{7, -2, 3}}, b));
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->Get(0)->GetField<std::uint8_t>(4, 0), 7);
    EXPECT_EQ(list->Get(0)->GetField<std::int32_t>(6, 0), -2);
    EXPECT_EQ(list->Get(0)->GetField<std::int32_t>(8, 0), 3);
  }
  {
    flatbuffers::FlatBufferBuilder b;
    const std::vector<Location> locations{Location(5), Location(6, LatLong{51.5, -0.25})};
    const auto* list = finish(b, BuildLocationList(locations, b));
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->Get(0)->GetField<std::uint64_t>(4, 0), 5u);
    EXPECT_FALSE(list->Get(0)->CheckField(6));
    const auto* position = list->Get(1)->GetStruct<const double*>(6);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position[0], 51.5);
    EXPECT_EQ(position[1], -0.25);
  }
  {
    flatbuffers::FlatBufferBuilder b;
    Display display;
    display.token = 9;
    const auto* list = finish(b, BuildDisplayList({display}, b));
    const auto* state = list->Get(0)->GetPointer<const flatbuffers::Table*>(14);
    ASSERT_NE(state, nullptr) << "the state of a display is always written";
    EXPECT_EQ(list->Get(0)->GetField<std::uint64_t>(4, 0), 9u);
  }
}

TEST(TableMap, OptionalAndDefaultFields) {
  Recording r = SampleRecording();
  {
    const Bytes body = BuildRoot(r);
    const auto& t = Root<Recording>(body);
    EXPECT_TRUE(Stored(&t, schema::Recording::VT_ACTIVE_JOB)) << "an active job token of 0 is still a job";
    EXPECT_TRUE(Stored(&t, schema::Recording::VT_LAT_LONG));
    EXPECT_FALSE(Stored(&t, schema::Recording::VT_RELATIVE_LOCATION)) << "false is the default";
    EXPECT_FALSE(Stored(&t, schema::Recording::VT_VALUE_21)) << "0 is the default";
    EXPECT_FALSE(Stored(&t, schema::Recording::VT_NUMBER_24)) << "never written";
    ASSERT_NE(t.location(), nullptr) << "an empty string is present";
    const auto* track = t.tracks()->Get(0);
    EXPECT_EQ(track->pair_first(), 3u) << "the last pair";
    EXPECT_EQ(track->pair_second(), 4u);
    EXPECT_EQ(track->pairs()->size(), 2u);
    const auto* empty = t.tracks()->Get(1);
    EXPECT_FALSE(Stored(empty, schema::RecordingTrack::VT_PAIR_FIRST));
    EXPECT_FALSE(Stored(empty, schema::RecordingTrack::VT_PAIR_SECOND));
    ASSERT_NE(empty->pairs(), nullptr);
    EXPECT_EQ(empty->pairs()->size(), 0u) << "an empty list is present and empty";
    ASSERT_NE(empty->files(), nullptr);
  }
  r.activejob.reset();
  r.longitude.reset();
  const Bytes body = BuildRoot(r);
  const auto& t = Root<Recording>(body);
  EXPECT_FALSE(Stored(&t, schema::Recording::VT_ACTIVE_JOB));
  EXPECT_FALSE(Stored(&t, schema::Recording::VT_LAT_LONG)) << "latitude without longitude is no position";
  Recording back;
  ASSERT_EQ(ReadRecord(t, back), nullptr);
  EXPECT_FALSE(back.activejob.has_value());
  EXPECT_FALSE(back.latitude.has_value());
  EXPECT_FALSE(back.longitude.has_value());
}

TEST(TableMap, AbsentFieldsReadAsDefaults) {
  // A track without field 13 reads as the one pair of fields 11 and 12; a recording without fields 18 to
  // 23 reads 0 there, not the native defaults.
  flatbuffers::FlatBufferBuilder b;
  const auto files = b.CreateVector<std::uint64_t>({});
  const auto blocks = b.CreateVectorOfStructs<schema::Block16>(nullptr, 0);
  const auto track = schema::CreateRecordingTrack(b, 0, 0, schema::TrackType::Video, 0, false, false, false, 0, files,
                                                  blocks, 0, 11, 12);
  b.Finish(track);
  RecordingTrack out;
  ASSERT_EQ(ReadRecord(*flatbuffers::GetRoot<schema::RecordingTrack>(b.GetBufferPointer()), out), nullptr);
  EXPECT_EQ(out.pairlist2, (UnorderedList<UlongPair>{{11, 12}}));
  EXPECT_EQ(out.id, 0) << "absent: the wire's default, not the native -1";
  EXPECT_TRUE(out.token.empty());
}

TEST(TableMap, RequiredFieldsRejectTheElement) {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(schema::CreateReceiver(b, 3, schema::ReceiverMode::AlwaysConnect));
  Receiver receiver;
  EXPECT_STREQ(ReadRecord(*flatbuffers::GetRoot<schema::Receiver>(b.GetBufferPointer()), receiver), "Receiver");

  // A nested element names itself: a track without its file list fails the whole recording.
  b.Clear();
  const auto track = schema::CreateRecordingTrack(b, 1);
  const auto s = b.CreateString("");
  const auto recording =
      schema::CreateRecording(b, 1, s, s, s, s, 0, s, 0, b.CreateVector<flatbuffers::Offset<schema::RecordingJob>>({}),
                              b.CreateVector(&track, 1));
  b.Finish(recording);
  Recording out;
  EXPECT_STREQ(ReadRecord(*flatbuffers::GetRoot<schema::Recording>(b.GetBufferPointer()), out), "RecordingTrack");

  // The receiver-changed body requires nothing.
  b.Clear();
  b.Finish(schema::CreateReceiverChanged(b, 3));
  EXPECT_EQ(
      ReadTable<ReceiverChangedMap>(*flatbuffers::GetRoot<schema::ReceiverChanged>(b.GetBufferPointer()), receiver),
      nullptr);
  EXPECT_EQ(receiver.token, 3u);
}

TEST(TableMap, SameBytesAsTheGeneratedCreateFunction) {
  const File file{1, "/mnt/a", "/data/a.tvn", 0, 1048576, true, 0, 1};
  flatbuffers::FlatBufferBuilder b;
  // Parts in descending field order, then flatc's create function.
  const auto mount_point = b.CreateString(file.mountpoint);
  const auto path = b.CreateString(file.path);
  b.Finish(schema::CreateFile(b, file.token, path, mount_point, file.numchunks, file.chunksize, file.automount,
                              static_cast<schema::FileState>(file.state),
                              static_cast<schema::FileMonitorState>(file.monitorstate)));
  const Bytes generated(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
  EXPECT_EQ(BuildRoot(file), generated);
}

}  // namespace
}  // namespace tavorin::client
