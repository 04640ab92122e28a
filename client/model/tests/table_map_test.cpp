// The record maps and their engine: build -> read gives the record back, the builder keeps the
// protocol's part and field order (the same bytes as flatc's own create function), defaults and
// optional values are stored or left out as the protocol says, and required fields are enforced.
// A field id that the .fbs gets wrong is not caught here (reader and builder share the generated code);
// only the transcription check against the protocol's tables can catch that.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <absl/strings/str_split.h>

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

// Builds `native` as the root of a fresh builder through `BuildRecord` and returns a copy of the
// finished bytes. The copy stays valid after the builder is destroyed and takes its buffer with
// it, so callers can compare, verify or read the result later.
template <class Native>
Bytes BuildRoot(const Native& native) {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(BuildRecord(b, native));
  return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

// Verifies `body` as the record's table and returns a reference into `body` itself, so `body` must
// outlive every use of the result. A verification failure only marks the test failed; the root is
// still returned.
template <class Native>
const typename TableMap<Native>::Table& Root(const Bytes& body) {
  EXPECT_TRUE(VerifyBody<typename TableMap<Native>::Table>(body.data(), body.size()));
  return *flatbuffers::GetRoot<typename TableMap<Native>::Table>(body.data());
}

// One build-and-read round trip. `ReadRecord` returns nullptr on success and otherwise the name of
// the element that lacks a required field (the later tests expect names such as "Receiver" or
// "RecordingTrack"). `out` starts default-constructed, so a member the reader never sets keeps its
// native default.
template <class Native>
Native ReadBack(const Native& native) {
  const Bytes body = BuildRoot(native);
  Native out;
  EXPECT_EQ(ReadRecord(Root<Native>(body), out), nullptr);
  return out;
}

// `vt` is a vtable offset, which is 4 + 2 * field id in the FlatBuffers layout (field 15 is offset
// 34). `CheckField` is true only when the builder wrote the field, so this tells "left out" apart
// from "written with its default value".
bool Stored(const void* table, flatbuffers::voffset_t vt) {
  return static_cast<const flatbuffers::Table*>(table)->CheckField(vt);
}

// A recording with every member set, including edge values: an empty location string, an optional
// active job holding 0, a file index of all ones, a negative source track id, and a second track
// and job left at their defaults. Three tests share it: the read-back test, the optional and
// default test, and the SubscribeItem58 row.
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
  // Together with `vector2`, this gives the round trip non-default float lists; a zero member
  // inside a list is kept like any other.
  r.vector1 = {1.0F, 2.0F, 3.0F};
  r.vector2 = {0.0F, 0.0F, 4.5F};
  RecordingTrack track;
  track.id = -1;
  track.token = "video";
  track.tracktype = 6;
  track.flushfrequency = 3;
  // The largest 64-bit value shows that file indices keep all 64 bits through the build and the
  // read.
  track.files = {1, 0xFFFF'FFFF'FFFF'FFFFULL};
  track.pairlist1 = {Record16{1, 2, 3}};
  track.codecindices = {CodecIndex{1, 4, "main", 5}, CodecIndex{2, 6, "", 0}};
  track.pairlist2 = {{1, 2}, {3, 4}};
  track.recordonevent = true;
  track.preeventtimerecordonevent = 5;
  // The second track is default-constructed; its pair list is cleared on the next line, so it
  // shows what an empty list writes.
  r.tracks = {track, RecordingTrack{}};
  r.tracks[1].pairlist2 = {};
  RecordingJobSourceTrack source_track{7, -2, {"a", ""}, 2, "lost", {}};
  r.jobs = {RecordingJob{8, "job", true, 2, {RecordingJobSource{9, 1, 10, {source_track}}}}, RecordingJob{}};
  return r;
}

// Records with an equality operator: build, read, compare. The extra asserts cover what
// `operator==` does not.
TEST(TableMap, RecordsReadBackAsBuilt) {
  const File file{1, "/mnt/a", "/data/a.tvn", 16, 1048576, true, 2, 1};
  EXPECT_EQ(ReadBack(file), file);
  const Receiver receiver{5, 2, "rtsp://camera/1", true, "", "b", {"x=1", "y=2"}, 7};
  EXPECT_EQ(ReadBack(receiver), receiver);
  // The text holds semicolons, so the split test further down uses the same separator; the round
  // trip must keep the text whole.
  const LogMessage log{123, 4, "text; with; pieces"};
  EXPECT_EQ(ReadBack(log), log);
  const Recording recording = SampleRecording();
  const Recording back = ReadBack(recording);
  EXPECT_EQ(back, recording);
  ASSERT_EQ(back.tracks.size(), 2u);
  ASSERT_EQ(back.tracks[0].pairlist1.size(), 1u);
  // `pairlist1` takes no part in the record's equality, so it is checked element by element.
  EXPECT_EQ(back.tracks[0].pairlist1[0], (Record16{1, 2, 3})) << "uncompared list, checked by hand";
  EXPECT_EQ(back.jobs[0].sources[0].tracks[0].recordingtrackid, -2) << "widened to 64 bits and back";
}

// Like `ReadBack`, but through a chosen map such as an Added or Changed variant. These maps may
// write, require or drop different fields than the record's own `TableMap`. `expected_missing` is
// what `ReadTable` must return: nullptr for success or the failing element's name. `EXPECT_STREQ`
// treats two nullptrs as equal, and `kName` labels the failure.
template <class Map>
typename Map::Native ReadBackAs(const typename Map::Native& native, const char* expected_missing = nullptr) {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(BuildTable<Map>(b, native));
  EXPECT_TRUE(VerifyBody<typename Map::Table>(b.GetBufferPointer(), b.GetSize()));
  // Value-initialised, so the members the map does not read start at zero rather than at
  // indeterminate values.
  typename Map::Native out{};
  const char* missing = ReadTable<Map>(*flatbuffers::GetRoot<typename Map::Table>(b.GetBufferPointer()), out);
  EXPECT_STREQ(missing, expected_missing) << Map::kName;
  return out;
}

// One group, user and device record read back through each map of its family, plus the fields each
// map stores, defaults or requires.
TEST(TableMap, UserFamily) {
  // Twenty-four members in order: token, two texts, then flags with a two-element token list in
  // the middle.
  Group group{3,     "Operators", "second", true,   false, true,  false, false, true,  false, false, true,
              false, false,       true,     {5, 6}, true,  false, false, true,  false, false, false, true};
  EXPECT_EQ(ReadBack(group), group);
  EXPECT_EQ(ReadBackAs<GroupAddedMap>(group), group);
  EXPECT_EQ(ReadBackAs<GroupChangedMap>(group), group);
  {
    // The first flag after the second text is field 15, alone.
    Group only;
    // With only this flag set, the loop below checks that nothing else in fields 2 to 23 is
    // written; ids 5 and 14 are skipped along with 15.
    only.flag1 = true;
    const Bytes body = BuildRoot(only);
    const auto& t = Root<Group>(body);
    EXPECT_TRUE(t.flag_15());
    for (flatbuffers::voffset_t id = 2; id <= 23; ++id) {
      if (id != 5 && id != 14 && id != 15) {
        // The offset is built from the id as in `Stored`: id 2 is offset 8, id 23 is offset 50.
        EXPECT_FALSE(Stored(&t, static_cast<flatbuffers::voffset_t>(4 + 2 * id))) << id;
      }
    }
  }
  // Level 0 is written because the wire default is 1. Were it left out, the reader would return 1
  // instead of 0.
  const OnvifUser onvif{4, "viewer", 0};
  EXPECT_EQ(ReadBack(onvif), onvif) << "level 0 is stored: the default is 1";
  {
    flatbuffers::FlatBufferBuilder b;
    // flatc's own create function with the level left out. The reader must then fill in the wire
    // default, 1.
    b.Finish(schema::CreateOnvifUser(b, 4, b.CreateString("n")));
    OnvifUser out;
    ASSERT_EQ(ReadRecord(*flatbuffers::GetRoot<schema::OnvifUser>(b.GetBufferPointer()), out), nullptr);
    EXPECT_EQ(out.userlevel, 1) << "absent level";
  }
  // The plain map rejects a token of 0 and names "OnvifUser". The Changed map on the next line
  // accepts the same token with an empty name.
  ReadBackAs<TableMap<OnvifUser>>(OnvifUser{0, "x", 1}, "OnvifUser");  // token 0 fails a list element
  EXPECT_EQ(ReadBackAs<OnvifUserChangedMap>(OnvifUser{0, "", 2}), (OnvifUser{0, "", 2}));

  const User user{7, "admin", 3, {9, 8}};
  EXPECT_EQ(ReadBack(user), user);
  EXPECT_EQ(ReadBackAs<UserAddedMap>(user), user);
  // The Changed map does not carry the name: it reads back empty while the token, level and token
  // list survive.
  EXPECT_EQ(ReadBackAs<UserChangedMap>(user), (User{7, "", 3, {9, 8}}));

  const UserDevice device{1, "phone", "", 12};
  // The Removed map is checked member by member through `std::tie` rather than with the record's
  // equality.
  const UserDevice back = ReadBackAs<UserDeviceRemovedMap>(device);
  EXPECT_EQ(std::tie(back.token, back.text1, back.text2, back.value),
            std::tie(device.token, device.text1, device.text2, device.value));
  flatbuffers::FlatBufferBuilder b;
  // An Added body with no fields set fails, and the name returned is "UserDevice message", not the
  // record's own name.
  b.Finish(schema::CreateUserDeviceAdded(b));
  UserDevice none;
  EXPECT_STREQ(
      ReadTable<UserDeviceAddedMap>(*flatbuffers::GetRoot<schema::UserDeviceAdded>(b.GetBufferPointer()), none),
      "UserDevice message");
}

// Records without an equality: build, read back, build again; a member lost on the way changes the bytes.
template <class Native>
void ExpectStableRoundTrip(const Native& native) {
  // The second build starts from what was read back. A member lost on the read turns back into its
  // default, which changes the bytes unless the value was already the default; for that reason the
  // samples below use non-default values.
  const Bytes first = BuildRoot(native);
  const Native back = ReadBack(native);
  EXPECT_EQ(BuildRoot(back), first) << TableMap<Native>::kName;
}

// Configuration records, mostly without an equality operator, so the stable round trip stands in
// for a comparison.
TEST(TableMap, ConfigurationObjects) {
  ExpectStableRoundTrip(Plugin{1, "p", true, "q", 2, 3, "r"});
  ExpectStableRoundTrip(RtmpOutput{1, "rtmp://x", 2, "a", "b", 1935, "c"});
  ExpectStableRoundTrip(SmtpServer{1, "a", "b", 25, "c", "d", "e", "f"});
  ExpectStableRoundTrip(Bookmark{1, "t", {1, 2}, {3}, {}, 10, 20, "m"});
  ExpectStableRoundTrip(Clip{1, "c", {4}, 1, 2, 3, 4, "x"});
  ExpectStableRoundTrip(Mqtt{"host", 1883, "u", "p", true, "topic"});
  const Ldap ldap{true, "ldap://x", 389, true, "a", "b", "c", "d", "e"};
  // `Ldap` has an equality, so it is compared directly.
  EXPECT_EQ(ReadBack(ldap), ldap);
  {
    // With every member at its default, the strings are still written, empty, while a default
    // scalar such as field `NUMBER_2` is left out.
    const Bytes body = BuildRoot(Ldap{});
    EXPECT_TRUE(Root<Ldap>(body).text_8() != nullptr) << "strings are written even when empty";
    EXPECT_FALSE(Stored(&Root<Ldap>(body), schema::LDAPSettings::VT_NUMBER_2));
  }

  // A node's two embedded addresses are always written; absent ones read as empty addresses.
  Node node;
  // `address1` is left at its default here; only the second embedded address and the address list
  // are set.
  node.token = 5;
  node.texts = {"a", "b"};
  node.address2 = {"10.0.0.1", 80};
  node.addresses = {{"x", 1}, {"", 0}};
  ExpectStableRoundTrip(node);
  const Bytes body = BuildRoot(node);
  // The embedded address table is written even though the native address is default.
  EXPECT_NE(Root<Node>(body).item_9(), nullptr);
  flatbuffers::FlatBufferBuilder b;
  // A node with only its token on the wire still reads: a missing embedded address becomes a
  // default `NodeAddress`, and a missing list becomes empty.
  b.Finish(schema::CreateNode(b, 5));
  Node bare;
  ASSERT_EQ(ReadRecord(*flatbuffers::GetRoot<schema::Node>(b.GetBufferPointer()), bare), nullptr);
  EXPECT_EQ(bare.address1, NodeAddress{});
  EXPECT_TRUE(bare.addresses.empty());
}

// Statistics and log records, plus the wire detail of hardware stats and a required list in file
// statistics.
TEST(TableMap, StatisticsAndLogs) {
  ExpectStableRoundTrip(SerialPort{"COM1", "USB serial"});
  ExpectStableRoundTrip(Folder{"/data", 7});
  ExpectStableRoundTrip(ObjectTrackStatistics{-3, -1, 2, 3});
  ExpectStableRoundTrip(FilesStatistics{99, {FileStatistics{1, 2, 3}, FileStatistics{4, 0, 6}}});
  ExpectStableRoundTrip(RecordingJobLog{5, {LogMessage{1, 2, "a"}}});
  // A log keyed by three tokens. Only the second and third key members and the messages are
  // checked here.
  RecordingJobSourceTrackLog keyed;
  keyed.key = {1, 2, 3};
  keyed.messages = {LogMessage{4, 5, "b"}};
  const RecordingJobSourceTrackLog back = ReadBack(keyed);
  EXPECT_EQ(back.key.recordingJobSourceToken, 2u);
  EXPECT_EQ(back.key.recordingJobSourceTrackToken, 3u);
  EXPECT_EQ(back.messages, keyed.messages);
  // A negative track id and an empty message list must both come back with the same bytes.
  ExpectStableRoundTrip(RecordingTrackLog{-1, {}});

  HardwareStats stats;
  stats.value1 = 1;
  // One device with one sample and one entry whose last member is -1, so every nested list is
  // non-empty.
  stats.devices = {HardwareStatsDevice{"gpu0", "GPU", 0.5, 1.5, 2.5, 1, {HardwareStatsSample{1, 2, 3, 4, 5}}}};
  stats.floatValue = 0.25;
  stats.entries = {HardwareStatsEntry{"disk", "sda", 1, 2, 3, 4, -1}};
  ExpectStableRoundTrip(stats);
  const Bytes body = BuildRoot(stats);
  const auto& t = Root<HardwareStats>(body);
  // The device's first native text is written as its `id` field on the wire.
  EXPECT_STREQ(t.entries_1()->Get(0)->id()->c_str(), "gpu0") << "the device's first text is its identifier";
  // The entry's last member, -1 as a 32-bit value, is sign-extended into a 64-bit field: every bit
  // set, 0xFFFF'FFFF'FFFF'FFFF.
  EXPECT_EQ(t.entries_5()->Get(0)->number_6(), 0xFFFF'FFFF'FFFF'FFFFULL) << "widened from 32 bits";

  // A file statistics sample without its list fails.
  flatbuffers::FlatBufferBuilder b;
  // Only the first field is written, so the required list is missing and the read returns
  // "FileStatistics".
  b.Finish(schema::CreateFileStatistics(b, 1));
  FilesStatistics none;
  EXPECT_STREQ(ReadRecord(*flatbuffers::GetRoot<schema::FileStatistics>(b.GetBufferPointer()), none), "FileStatistics");
}

// Layouts go through `BuildLayout` and `ReadLayout` rather than the generic record pair. The
// windows become the wire's `views`, and two view lists are written differently.
TEST(TableMap, LayoutConversion) {
  Layout layout;
  layout.token = 9;
  layout.value = 1234;  // not transmitted
  layout.flag = true;
  LayoutWindow window;
  window.token = 1;
  window.flag2 = true;
  window.number10 = -5;
  // The same view sits in both lists. Its second member, 7, is written as field 5 only in the
  // second list, `items_14`; the first list, `items_13`, leaves it out.
  window.views1 = {LayoutView{11, 7, 1, 2, 3, 4}};
  window.views2 = {LayoutView{12, 7, 1, 2, 3, 4}};
  // A default window, written as a view with none of fields 0 to 12 stored, but with its first
  // item list present.
  layout.windows = {window, LayoutWindow{}};

  flatbuffers::FlatBufferBuilder b;
  b.Finish(BuildLayout(b, layout));
  const auto* table = flatbuffers::GetRoot<schema::Layout>(b.GetBufferPointer());
  // Verification runs after `GetRoot`; `GetRoot` only computes a pointer and reads nothing.
  ASSERT_TRUE(VerifyBody<schema::Layout>(b.GetBufferPointer(), b.GetSize()));
  const auto* first = table->views()->Get(0)->items_13()->Get(0);
  EXPECT_FALSE(Stored(first, schema::LayoutViewItem::VT_NUMBER_5)) << "no field 5 in the first list";
  EXPECT_EQ(table->views()->Get(0)->items_14()->Get(0)->number_5(), 7u);
  const auto* empty = table->views()->Get(1);
  for (flatbuffers::voffset_t id = 0; id <= 12; ++id) {
    EXPECT_FALSE(Stored(empty, static_cast<flatbuffers::voffset_t>(4 + 2 * id))) << id;
  }
  ASSERT_NE(empty->items_13(), nullptr);

  // `ReadLayout` takes the table by pointer, unlike `ReadRecord`.
  const Layout back = ReadLayout(table);
  EXPECT_EQ(back.value, 0u);
  EXPECT_EQ(back.token, 9u);
  ASSERT_EQ(back.windows.size(), 2u);
  EXPECT_EQ(back.windows[0].number10, -5);
  // This member reads 0 because the first list never carries field 5.
  EXPECT_EQ(back.windows[0].views1[0].number1, 0) << "read as 0 from the first list";
  EXPECT_EQ(back.windows[0].views1[0].number5, 4);
  EXPECT_EQ(back.windows[0].views2[0].number1, 7);
  // The expected layout differs from the input only in what the wire does not carry, the
  // untransmitted value and the first list's number. Rebuilding both must then give identical
  // bytes.
  Layout expected = layout;
  expected.value = 0;
  expected.windows[0].views1[0].number1 = 0;
  EXPECT_EQ(BuildRoot(back), BuildRoot(expected));

  // No views and no name on the wire: no windows, empty name.
  b.Clear();
  // Only the token is written; `ReadLayout` must handle the missing views and name.
  b.Finish(schema::CreateLayout(b, 3));
  const Layout bare = ReadLayout(flatbuffers::GetRoot<schema::Layout>(b.GetBufferPointer()));
  EXPECT_TRUE(bare.name.empty());
  EXPECT_TRUE(bare.windows.empty());
}

// `BuildIoItemList` returns element offsets, not a finished buffer. The test wraps them in a
// vector, which becomes the buffer's root.
TEST(TableMap, IoItemList) {
  // A bare item and a full one. The full one has a name entry with number 0 and empty text, and
  // ports whose members are at their defaults in different places.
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
  // The bare item writes all four fields: an empty name and three empty lists, none of them left
  // out.
  ASSERT_NE(bare->name(), nullptr);
  ASSERT_NE(bare->list_1(), nullptr);
  ASSERT_NE(bare->inputs(), nullptr);
  ASSERT_NE(bare->outputs(), nullptr);
  const auto* entry = list->Get(1)->list_1()->Get(0);
  // `IOName{0, ""}`: the 0 number is not written, but the empty text is present.
  EXPECT_FALSE(Stored(entry, schema::ServerMessage8128ItemEntry::VT_NUMBER_0));
  EXPECT_NE(entry->text_1(), nullptr);
  // `IOPort{1, 0, false, false}`: number 1 is stored, the 0 state is left out; the output's state
  // 2 reads back as 2.
  const auto* input = list->Get(1)->inputs()->Get(0);
  EXPECT_TRUE(Stored(input, schema::ServerMessage8128ItemInput::VT_NUMBER_0));
  EXPECT_FALSE(Stored(input, schema::ServerMessage8128ItemInput::VT_STATE));
  EXPECT_EQ(list->Get(1)->outputs()->Get(0)->state(), 2);
  // Each item also goes through the stable round trip, the bare one included.
  for (const IO& io : items) ExpectStableRoundTrip(io);
}

// `BuildFileList` takes the list first and the builder second, the reverse of `BuildIoItemList`.
TEST(TableMap, NamedListBuildersAndHelpers) {
  flatbuffers::FlatBufferBuilder b;
  const std::vector<File> files{File{2, "a", "b"}, File{1, "c", "d"}};
  const auto offsets = BuildFileList(files, b);
  ASSERT_EQ(offsets.size(), 2u);
  b.Finish(b.CreateVector(offsets));
  const auto* list = flatbuffers::GetRoot<flatbuffers::Vector<flatbuffers::Offset<schema::File>>>(b.GetBufferPointer());
  // The builder keeps the input order; token 2 stays first, unsorted.
  EXPECT_EQ(list->Get(0)->token(), 2u) << "input order";
  // `TokenLess` orders by token. The all-ones token is not less than 1, so the comparison is
  // unsigned and does not wrap.
  EXPECT_TRUE(TokenLess()(files[1], files[0]));
  EXPECT_FALSE(TokenLess()(File{0xFFFF'FFFF'FFFF'FFFFULL, "", ""}, File{1, "", ""}));
  using Pieces = std::vector<std::string>;
  // The text is split on ';' with empty pieces kept: "a;;b" gives three pieces, and an empty text
  // gives one empty piece, not none.
  EXPECT_EQ(SplitLogMessageText(LogMessage{0, 0, "a;;b"}), (Pieces{"a", "", "b"}));
  EXPECT_EQ(SplitLogMessageText(LogMessage{0, 0, ""}), (Pieces{""}));
  EXPECT_EQ(SplitLogMessageText(LogMessage{0, 0, "plain"}), (Pieces{"plain"}));
}

// ---- The named list builders of the state's element lists, read back by raw field id -----------------

using RawList = flatbuffers::Vector<flatbuffers::Offset<flatbuffers::Table>>;

// The unary `+` promotes 8-bit types to `int`, so a `u8` of 5 prints as "5" rather than as a
// control character.
template <class T>
std::string Number(T value) {
  std::ostringstream out;
  out << +value;
  return out.str();
}

// Formats a scalar vector field as "[a, b]". `RawField` calls it only after `CheckField` has found
// the field stored.
template <class T>
std::string Numbers(const flatbuffers::Table& table, flatbuffers::voffset_t vt) {
  const auto* list = table.GetPointer<const flatbuffers::Vector<T>*>(vt);
  std::string out = "[";
  for (flatbuffers::uoffset_t i = 0; i < list->size(); ++i) out += (i == 0 ? "" : ", ") + Number(list->Get(i));
  return out + "]";
}

// The members of a struct field, given as their types in order ("f64,f64"), each at its natural alignment.
std::string StructMembers(const std::uint8_t* at, std::string_view kinds) {
  std::string out;
  std::size_t offset = 0;
  // Each comma-separated member type is taken in turn; any type other than f64 or f32 counts as
  // one byte.
  const std::vector<std::string> members = absl::StrSplit(std::string(kinds), ',');
  for (const auto& kind : members) {
    const std::size_t size = kind == "f64" ? 8 : kind == "f32" ? 4 : 1;
    // Rounds the offset up to the member's own size. For "u8,f32", the u8 sits at 0 and the f32
    // moves from 1 to 4.
    offset = (offset + size - 1) / size * size;
    if (!out.empty()) out += ", ";
    if (kind == "f64") out += Number(flatbuffers::ReadScalar<double>(at + offset));
    if (kind == "f32") out += Number(flatbuffers::ReadScalar<float>(at + offset));
    if (kind == "u8") out += Number(flatbuffers::ReadScalar<std::uint8_t>(at + offset));
    // An unknown type still advances the offset by one byte but prints nothing.
    offset += size;
  }
  return out;
}

// One field of a built list, found by field ids alone: "e.f.g[i].h:kind" is field h of element i of the
// list in field g of the table in field f of the list's element e. Kinds: the scalar types (u8, i8, i16,
// u16, i32, u32, i64, u64), str, the scalar lists [u8], [u32] and [u64], a struct as {its member types},
// and table. "absent" when the field (or a table on the way) is not stored.
std::string RawField(const RawList& list, std::string_view path) {
  // The kind follows the last colon. For "0.5.3[0].1:i16", the steps are "0", "5", "3[0]" and "1",
  // and the kind is "i16".
  const auto colon = path.rfind(':');
  const std::string_view kind = path.substr(colon + 1);
  const std::vector<std::string> steps = absl::StrSplit(std::string(path.substr(0, colon)), '.');
  // The first step is the element index in the root list; it is used without a range check, unlike
  // nested indices.
  const flatbuffers::Table* table = list.Get(static_cast<flatbuffers::uoffset_t>(std::stoul(steps[0])));
  flatbuffers::voffset_t vt = 0;
  for (std::size_t s = 1; s < steps.size(); ++s) {
    const std::string& step = steps[s];
    const auto bracket = step.find('[');
    // The field id is the number before any '['; for a step without a bracket `substr` takes the
    // whole step. The offset follows the same 4 + 2 * id rule as `Stored`.
    vt = static_cast<flatbuffers::voffset_t>(4 + 2 * std::stoul(step.substr(0, bracket)));
    // A field, or any table on the way to it, that was not written gives "absent". The reads below
    // therefore see only stored fields, and their default of 0 never applies.
    if (!table->CheckField(vt)) return "absent";
    // On the last step, `vt` names the final field inside the current table, so no descent
    // follows.
    if (s + 1 == steps.size()) break;
    if (bracket == std::string::npos) {
      // A step without a bracket names a sub-table field, which becomes the current table.
      table = table->GetPointer<const flatbuffers::Table*>(vt);
    } else {
      // A bracketed step names a list of tables. `stoul` stops at ']', so "3[0]" gives field 3 and
      // element 0.
      const auto* nested = table->GetPointer<const RawList*>(vt);
      const auto index = std::stoul(step.substr(bracket + 1));
      if (index >= nested->size()) return "no element " + std::to_string(index);
      table = nested->Get(static_cast<flatbuffers::uoffset_t>(index));
    }
  }
  if (kind == "u8") return Number(table->GetField<std::uint8_t>(vt, 0));
  if (kind == "i8") return Number(table->GetField<std::int8_t>(vt, 0));
  if (kind == "i16") return Number(table->GetField<std::int16_t>(vt, 0));
  if (kind == "u16") return Number(table->GetField<std::uint16_t>(vt, 0));
  if (kind == "i32") return Number(table->GetField<std::int32_t>(vt, 0));
  if (kind == "u32") return Number(table->GetField<std::uint32_t>(vt, 0));
  if (kind == "i64") return Number(table->GetField<std::int64_t>(vt, 0));
  if (kind == "u64") return Number(table->GetField<std::uint64_t>(vt, 0));
  // Reads the string as stored, so an empty string prints as "".
  if (kind == "str") return table->GetPointer<const flatbuffers::String*>(vt)->str();
  if (kind == "[u8]") return Numbers<std::uint8_t>(*table, vt);
  if (kind == "[u32]") return Numbers<std::uint32_t>(*table, vt);
  if (kind == "[u64]") return Numbers<std::uint64_t>(*table, vt);
  if (kind == "table") return "present";
  // The braces are stripped, so "{f64,f64}" passes "f64,f64" to `StructMembers`, which reads the
  // struct stored inline in the table.
  if (kind.starts_with('{')) {
    return StructMembers(table->GetStruct<const std::uint8_t*>(vt), kind.substr(1, kind.size() - 2));
  }
  return "unknown kind";
}

// One expectation: a `RawField` path and the exact text it must produce, such as "absent" or "[1,
// 0, 1]".
struct RawCheck {
  const char* path;
  const char* expected;
};

// `table` only labels failure messages. `build` is a lambda with no captures, converted to a plain
// function pointer, and `checks` are run against its root list.
struct ListBuilderRow {
  const char* table;
  // Builds the row's list and finishes the buffer with the vector of its offsets as root.
  void (*build)(flatbuffers::FlatBufferBuilder& b);
  std::vector<RawCheck> checks;
};

// Takes whatever offset container a list builder returns and makes it the buffer's root vector.
template <class Offsets>
void FinishList(flatbuffers::FlatBufferBuilder& b, const Offsets& offsets) {
  b.Finish(b.CreateVector(offsets));
}

// The fifteen list builders of the state's element lists, every field of every element read by its id
// and compared with the value the native member it comes from was given: the field ids and types are the
// protocol's, the values literal. Elements of two lists show what an optional or a default leaves out.
TEST(TableMap, NamedStateListBuildersWriteByFieldId) {
  // Each row's builder fills its natives with distinct literals, so a value that shows up in the
  // wrong field is caught at once.
  const std::vector<ListBuilderRow> rows = {
      {"Display",
       [](flatbuffers::FlatBufferBuilder& b) {
         Display d;
         d.token = 9;
         d.text1 = "d1";
         d.text2 = "d2";
         d.text3 = "d3";
         d.value1 = 94;
         d.value2 = 950;
         d.number = -951;
         d.text4 = "st";
         d.value3 = 955;
         DisplayPane pane;
         pane.token = 970;
         pane.number1 = -971;
         pane.number2 = 972;
         pane.number3 = 973;
         pane.number4 = 974;
         pane.byte1 = 5;
         pane.text = "pane";
         pane.value1 = 977;
         pane.value2 = 978;
         pane.number5 = 979;
         d.layouts = {DisplayLayout{960, -961, 962, std::vector<DisplayPane>{pane}}};
         // A display with only a token. Its rows check that the nested state table at field 5 is
         // still written, with an empty string at field 2.
         Display bare;
         bare.token = 8;
         FinishList(b, BuildDisplayList({d, bare}, b));
       },
       {{"0.0:u64", "9"},
        {"0.1:str", "d1"},
        {"0.2:str", "d2"},
        {"0.3:str", "d3"},
        {"0.4:u64", "94"},
        {"0.5.0:u64", "950"},
        {"0.5.1:i16", "-951"},
        {"0.5.2:str", "st"},
        {"0.5.4:u64", "955"},
        {"0.5.3[0].0:u64", "960"},
        {"0.5.3[0].1:i16", "-961"},
        {"0.5.3[0].2:i16", "962"},
        {"0.5.3[0].3[0].0:u64", "970"},
        {"0.5.3[0].3[0].1:i16", "-971"},
        {"0.5.3[0].3[0].2:i16", "972"},
        {"0.5.3[0].3[0].3:u16", "973"},
        {"0.5.3[0].3[0].4:u16", "974"},
        {"0.5.3[0].3[0].5:i8", "5"},
        {"0.5.3[0].3[0].6:str", "pane"},
        {"0.5.3[0].3[0].7:u64", "977"},
        {"0.5.3[0].3[0].8:u64", "978"},
        {"0.5.3[0].3[0].9:u32", "979"},
        // A display's state is always written.
        {"1.0:u64", "8"},
        {"1.5:table", "present"},
        {"1.5.2:str", ""}}},
      {"EventAction",
       [](flatbuffers::FlatBufferBuilder& b) {
         // The wire order differs from the member order: `list1` (TokenText) goes to field 2 and
         // `list2` to field 1. In `TokenNumberText{232, -233, "l2"}`, the -233 is field 0, the
         // text field 1 and the token field 2.
         EventActionInput in;
         in.type = 22;
         in.text = "in";
         in.list1 = {TokenText{231, "l1"}};
         in.list2 = {TokenNumberText{232, -233, "l2"}};
         in.list3 = {TextNumberText{"l3a", 234, "l3b"}};
         in.list4 = {TokenText{235, "l4"}};
         in.list5 = {TokenText{236, "l5"}};
         in.list6 = {TokenNumberText{237, -238, "l6"}};
         // In the output, `list2` (242) goes to field 4 as a u64 list and `list3` (243) to field 3
         // as a u32 list.
         EventActionOutput out;
         out.type = 24;
         out.text = "out";
         out.list1 = {241};
         out.list2 = {242};
         out.list3 = {243};
         out.list4 = {TextNumberText{"o4a", 244, "o4b"}};
         out.list5 = {TokenNumberText{245, -246, "o5"}};
         out.list6 = {TokenText{247, "o6"}};
         // The event's last member is false, which is written because the field's wire default is
         // true.
         FinishList(b, BuildEventActionList({EventAction{21, "ev", {in}, {out}, false}}, b));
       },
       {{"0.0:u64", "21"},
        {"0.1:str", "ev"},
        {"0.4:u8", "0"},  // stored: the field's default is true
        {"0.2[0].0:u8", "22"},
        {"0.2[0].1[0].0:i32", "-233"},
        {"0.2[0].1[0].1:str", "l2"},
        {"0.2[0].1[0].2:u64", "232"},
        {"0.2[0].2[0].0:u64", "231"},
        {"0.2[0].2[0].1:str", "l1"},
        {"0.2[0].3:str", "in"},
        {"0.2[0].4[0].0:str", "l3a"},
        {"0.2[0].4[0].1:i32", "234"},
        {"0.2[0].4[0].2:str", "l3b"},
        {"0.2[0].5[0].0:u64", "235"},
        {"0.2[0].5[0].1:str", "l4"},
        {"0.2[0].6[0].0:u64", "236"},
        {"0.2[0].6[0].1:str", "l5"},
        {"0.2[0].7[0].0:u64", "237"},
        {"0.2[0].7[0].1:i32", "-238"},
        {"0.2[0].7[0].2:str", "l6"},
        {"0.3[0].0:u8", "24"},
        {"0.3[0].1:str", "out"},
        {"0.3[0].2:[u64]", "[241]"},
        {"0.3[0].3:[u32]", "[243]"},
        {"0.3[0].4:[u64]", "[242]"},
        {"0.3[0].5[0].0:str", "o4a"},
        {"0.3[0].5[0].1:i32", "244"},
        {"0.3[0].5[0].2:str", "o4b"},
        {"0.3[0].6[0].0:u64", "245"},
        {"0.3[0].6[0].1:i32", "-246"},
        {"0.3[0].6[0].2:str", "o5"},
        {"0.3[0].7[0].0:u64", "247"},
        {"0.3[0].7[0].1:str", "o6"}}},
      {"Schedule",
       [](flatbuffers::FlatBufferBuilder& b) {
         // The entry values {1, 0, 7} are written as the u8 list [1, 0, 1], so a non-zero value is
         // stored as 1. Field 1 is not written.
         FinishList(b, BuildScheduleList({Schedule{31, "sc", ScheduleEntries{{1, 0, 7}, 99}, true}}, b));
       },
       {{"0.0:u64", "31"}, {"0.1:u64", "absent"}, {"0.2:str", "sc"}, {"0.3:[u8]", "[1, 0, 1]"}, {"0.4:u8", "1"}}},
      {"ServerMessage8133Item",
       [](flatbuffers::FlatBufferBuilder& b) {
         ShellyDevice device;
         device.token = 41;
         device.text1 = "s1";
         device.text2 = "s2";
         device.text3 = "s3";
         device.flag = true;
         device.inputs = {ShellyDeviceInput{42, true}};
         // The first output's optionals are set, its false one included, and are written as
         // one-member structs. The second output's optionals are empty and its flag is false, so
         // fields 1 to 3 are all left out.
         device.outputs = {ShellyDeviceOutput{43, true, 0.5, false}, ShellyDeviceOutput{44, false, {}, {}}};
         device.value = 45;
         FinishList(b, BuildServerMessage8133ItemList({device}, b));
       },
       {{"0.0:u64", "41"},
        {"0.1:str", "s1"},
        {"0.2:str", "s2"},
        {"0.3:str", "s3"},
        {"0.4:u8", "1"},
        {"0.5[0].0:u32", "42"},
        {"0.5[0].1:u8", "1"},
        {"0.6[0].0:i32", "43"},
        {"0.6[0].1:u8", "1"},
        {"0.6[0].2:{f32}", "0.5"},
        {"0.6[0].3:{u8}", "0"},  // present, though false
        {"0.6[1].0:i32", "44"},
        {"0.6[1].1:u8", "absent"},
        {"0.6[1].2:{f32}", "absent"},
        {"0.6[1].3:{u8}", "absent"},
        {"0.7:u64", "45"}}},
      {"SubscribeItem33",
       [](flatbuffers::FlatBufferBuilder& b) {
         FinishList(b, BuildSubscribeItem33List({StringPair{"a33", "b33", 33}}, b));
       },
       {{"0.0:str", "a33"}, {"0.1:str", "b33"}, {"0.2:i8", "33"}}},
      {"SubscribeItem37",
       [](flatbuffers::FlatBufferBuilder& b) {
         // An item with settings fields 2 and 5 left unset, read back as absent tables, and a
         // second record without its bytes and number, whose fields 6 and 7 are absent.
         Item8101 item;
         item.token = 51;
         item.kind = -52;
         item.name = "i37";
         // The entry's first member, {53, 54}, is written as its own table at field 0.
         item.groups = {Item8101Group{"g", {Item8101Entry{{53, 54}, 55, 56, 57, 58, 59, 60}}}};
         item.settings.options1 = Item8101Options{61, {62}, 63, {64}, 65, {66}, 67, 68, 69};
         item.settings.triple1 = Item8101Triple{70, 71, 72};
         item.settings.triple2 = Item8101Triple{73, 74, 75};
         item.settings.options3 = Item8101Options{76, {77}, 78, {79}, 80, {81}, 82, 83, 84};
         item.records = {Item8101Record{85, "rc", 86, 87, 88, 89, Item8101Bytes{90, 91, 92, 93}, Item8101Number{94}},
                         Item8101Record{95, "rd", 0, 0, 0, 0, {}, {}}};
         FinishList(b, BuildSubscribeItem37List({item}, b));
       },
       {{"0.0:u64", "51"},
        {"0.1:i16", "-52"},
        {"0.2:str", "i37"},
        {"0.3[0].0:str", "g"},
        {"0.3[0].1[0].0.0:i32", "53"},
        {"0.3[0].1[0].0.1:i32", "54"},
        {"0.3[0].1[0].1:i32", "55"},
        {"0.3[0].1[0].2:u32", "56"},
        {"0.3[0].1[0].3:u32", "57"},
        {"0.3[0].1[0].4:u32", "58"},
        {"0.3[0].1[0].5:u32", "59"},
        {"0.3[0].1[0].6:u32", "60"},
        {"0.4.0.0:i8", "61"},
        {"0.4.0.1:[u8]", "[62]"},
        {"0.4.0.2:i8", "63"},
        {"0.4.0.3:[u8]", "[64]"},
        {"0.4.0.4:i8", "65"},
        {"0.4.0.5:[u8]", "[66]"},
        {"0.4.0.6:u32", "67"},
        {"0.4.0.7:u32", "68"},
        {"0.4.0.8:u32", "69"},
        {"0.4.1.0:i32", "70"},
        {"0.4.1.1:i32", "71"},
        {"0.4.1.2:i32", "72"},
        {"0.4.2:table", "absent"},
        {"0.4.3.0:i32", "73"},
        {"0.4.3.1:i32", "74"},
        {"0.4.3.2:i32", "75"},
        {"0.4.4.0:i8", "76"},
        {"0.4.4.1:[u8]", "[77]"},
        {"0.4.4.2:i8", "78"},
        {"0.4.4.3:[u8]", "[79]"},
        {"0.4.4.4:i8", "80"},
        {"0.4.4.5:[u8]", "[81]"},
        {"0.4.4.6:u32", "82"},
        {"0.4.4.7:u32", "83"},
        {"0.4.4.8:u32", "84"},
        {"0.4.5:table", "absent"},
        {"0.5[0].0:u64", "85"},
        {"0.5[0].1:str", "rc"},
        {"0.5[0].2:u32", "86"},
        {"0.5[0].3:u32", "87"},
        {"0.5[0].4:u32", "88"},
        {"0.5[0].5:u32", "89"},
        {"0.5[0].6.0:i8", "90"},
        {"0.5[0].6.1:i8", "91"},
        {"0.5[0].6.2:i8", "92"},
        {"0.5[0].6.3:u32", "93"},
        {"0.5[0].7.0:i32", "94"},
        {"0.5[1].0:u64", "95"},
        {"0.5[1].6:table", "absent"},
        {"0.5[1].7:table", "absent"}}},
      {"SubscribeItem38",
       [](flatbuffers::FlatBufferBuilder& b) {
         // A plain two-text, two-number element: the fields follow the member order.
         FinishList(b, BuildSubscribeItem38List({MediaProfile{"m1", "m2", 381, 382}}, b));
       },
       {{"0.0:str", "m1"}, {"0.1:str", "m2"}, {"0.2:u64", "381"}, {"0.3:u64", "382"}}},
      {"SubscribeItem41",
       [](flatbuffers::FlatBufferBuilder& b) {
         FinishList(b, BuildSubscribeItem41List({TextByte{"t41", 41}}, b));
       },
       {{"0.0:str", "t41"}, {"0.1:i8", "41"}}},
      {"SubscribeItem48",
       [](flatbuffers::FlatBufferBuilder& b) {
         FinishList(b, BuildSubscribeItem48List({NumberedStrings{-481, 482, 483, "s3", "s4", 485}}, b));
       },
       {{"0.0:i32", "-481"},
        {"0.1:i32", "482"},
        {"0.2:i32", "483"},
        {"0.3:str", "s3"},
        {"0.4:str", "s4"},
        {"0.5:u64", "485"}}},
      {"SubscribeItem49",
       [](flatbuffers::FlatBufferBuilder& b) {
         FinishList(b, BuildSubscribeItem49List({ByteIntTriple{7, -2, 3}}, b));
       },
       {{"0.0:u8", "7"}, {"0.1:i32", "-2"}, {"0.2:i32", "3"}}},
      {"SubscribeItem58",
       [](flatbuffers::FlatBufferBuilder& b) {
         // A node with the full sample recording nested at field 5. Only the recording's token and
         // name are spot-checked here.
         NodeRecordings node;
         node.token = 581;
         node.text1 = "o1";
         node.text2 = "o2";
         node.number = 583;
         node.text3 = "o4";
         node.recordings = {SampleRecording()};
         FinishList(b, BuildSubscribeItem58List({node}, b));
       },
       {{"0.0:u64", "581"},
        {"0.1:str", "o1"},
        {"0.2:str", "o2"},
        {"0.3:u16", "583"},
        {"0.4:str", "o4"},
        {"0.5[0].0:u64", "77"},
        {"0.5[0].2:str", "Gate"}}},
      {"SubscribeItem68",
       [](flatbuffers::FlatBufferBuilder& b) {
         FinishList(b, BuildSubscribeItem68List({TypedString{68, "ty"}}, b));
       },
       {{"0.0:i8", "68"}, {"0.1:str", "ty"}}},
      {"StateEntryB",
       [](flatbuffers::FlatBufferBuilder& b) {
         // The all-ones-but-one value written into an i64 field reads as -2 in two's complement.
         FinishList(
             b, BuildStateEntryBList({ValueTextItem{191, 0xFFFF'FFFF'FFFF'FFFEULL, 193, 194, "b4", "b5", "b6"}}, b));
       },
       {{"0.0:u64", "191"},
        {"0.1:i64", "-2"},
        {"0.2:i64", "193"},
        {"0.3:u64", "194"},
        {"0.4:str", "b4"},
        {"0.5:str", "b5"},
        {"0.6:str", "b6"}}},
      {"Location",
       [](flatbuffers::FlatBufferBuilder& b) {
         // A location without coordinates leaves its two-double struct out; with coordinates, the
         // struct holds 51.5 and -0.25.
         FinishList(b, BuildLocationList({Location(5), Location(6, LatLong{51.5, -0.25})}, b));
       },
       {{"0.0:u64", "5"}, {"0.1:{f64,f64}", "absent"}, {"1.0:u64", "6"}, {"1.1:{f64,f64}", "51.5, -0.25"}}},
      {"StateEntryA",
       [](flatbuffers::FlatBufferBuilder& b) {
         FinishList(b, BuildStateEntryAList({Map{181, "a1", "a2", "a3", 184}}, b));
       },
       {{"0.0:u64", "181"}, {"0.1:str", "a1"}, {"0.2:str", "a2"}, {"0.3:str", "a3"}, {"0.4:u64", "184"}}},
  };
  // Each row gets its own builder, and its root is a vector of tables that `RawField` walks by id.
  for (const auto& row : rows) {
    flatbuffers::FlatBufferBuilder b;
    row.build(b);
    const auto* list = flatbuffers::GetRoot<RawList>(b.GetBufferPointer());
    for (const auto& check : row.checks)
      EXPECT_EQ(RawField(*list, check.path), check.expected) << row.table << " " << check.path;
  }
}

// Which optional and default members are written and which are left out, and how optionals read
// back once cleared.
TEST(TableMap, OptionalAndDefaultFields) {
  Recording r = SampleRecording();
  {
    const Bytes body = BuildRoot(r);
    const auto& t = Root<Recording>(body);
    // The optional active job holds 0 and is still written, since the optional is set.
    EXPECT_TRUE(Stored(&t, schema::Recording::VT_ACTIVE_JOB)) << "an active job token of 0 is still a job";
    EXPECT_TRUE(Stored(&t, schema::Recording::VT_LAT_LONG));
    EXPECT_FALSE(Stored(&t, schema::Recording::VT_RELATIVE_LOCATION)) << "false is the default";
    EXPECT_FALSE(Stored(&t, schema::Recording::VT_VALUE_21)) << "0 is the default";
    EXPECT_FALSE(Stored(&t, schema::Recording::VT_NUMBER_24)) << "never written";
    ASSERT_NE(t.location(), nullptr) << "an empty string is present";
    const auto* track = t.tracks()->Get(0);
    // The track's separate pair fields hold the last pair of `pairlist2`, (3, 4), while `pairs`
    // holds both.
    EXPECT_EQ(track->pair_first(), 3u) << "the last pair";
    EXPECT_EQ(track->pair_second(), 4u);
    EXPECT_EQ(track->pairs()->size(), 2u);
    const auto* empty = t.tracks()->Get(1);
    // The second track's empty pair list leaves the pair fields out but still writes an empty
    // `pairs` list; its file list is present too.
    EXPECT_FALSE(Stored(empty, schema::RecordingTrack::VT_PAIR_FIRST));
    EXPECT_FALSE(Stored(empty, schema::RecordingTrack::VT_PAIR_SECOND));
    ASSERT_NE(empty->pairs(), nullptr);
    EXPECT_EQ(empty->pairs()->size(), 0u) << "an empty list is present and empty";
    ASSERT_NE(empty->files(), nullptr);
  }
  r.activejob.reset();
  // Clearing only the longitude drops the whole position struct. The latitude is still set
  // natively but reads back empty as well.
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

// Absent wire fields read as the wire's defaults, not as the native member defaults.
TEST(TableMap, AbsentFieldsReadAsDefaults) {
  // A track without field 13 reads as the one pair of fields 11 and 12; a recording without fields 18 to
  // 23 reads 0 there, not the native defaults.
  flatbuffers::FlatBufferBuilder b;
  const auto files = b.CreateVector<std::uint64_t>({});
  const auto blocks = b.CreateVectorOfStructs<schema::Block16>(nullptr, 0);
  // The last two arguments, 11 and 12, fill the single pair fields, and field 13, the pair list,
  // is left out. The reader then builds a one-pair list from them.
  const auto track = schema::CreateRecordingTrack(b, 0, 0, schema::TrackType::Video, 0, false, false, false, 0, files,
                                                  blocks, 0, 11, 12);
  b.Finish(track);
  RecordingTrack out;
  ASSERT_EQ(ReadRecord(*flatbuffers::GetRoot<schema::RecordingTrack>(b.GetBufferPointer()), out), nullptr);
  EXPECT_EQ(out.pairlist2, (UnorderedList<UlongPair>{{11, 12}}));
  // Track id 0 is the wire default for an absent field, although the native default is -1.
  EXPECT_EQ(out.id, 0) << "absent: the wire's default, not the native -1";
  EXPECT_TRUE(out.token.empty());
}

TEST(TableMap, RequiredFieldsRejectTheElement) {
  flatbuffers::FlatBufferBuilder b;
  // Only the token and mode are written, so a required field is missing and the read names
  // "Receiver".
  b.Finish(schema::CreateReceiver(b, 3, schema::ReceiverMode::AlwaysConnect));
  Receiver receiver;
  EXPECT_STREQ(ReadRecord(*flatbuffers::GetRoot<schema::Receiver>(b.GetBufferPointer()), receiver), "Receiver");

  // A nested element names itself: a track without its file list fails the whole recording.
  b.Clear();
  // A track with only its first field, so its required file list is missing.
  const auto track = schema::CreateRecordingTrack(b, 1);
  // One empty string offset is shared by every string field of the recording.
  const auto s = b.CreateString("");
  const auto recording =
      schema::CreateRecording(b, 1, s, s, s, s, 0, s, 0, b.CreateVector<flatbuffers::Offset<schema::RecordingJob>>({}),
                              b.CreateVector(&track, 1));
  b.Finish(recording);
  Recording out;
  // The failure names the nested element, "RecordingTrack", not the recording that holds it.
  EXPECT_STREQ(ReadRecord(*flatbuffers::GetRoot<schema::Recording>(b.GetBufferPointer()), out), "RecordingTrack");

  // The receiver-changed body requires nothing.
  b.Clear();
  // The Changed map requires nothing, and the read writes the token into the existing `receiver`.
  b.Finish(schema::CreateReceiverChanged(b, 3));
  EXPECT_EQ(
      ReadTable<ReceiverChangedMap>(*flatbuffers::GetRoot<schema::ReceiverChanged>(b.GetBufferPointer()), receiver),
      nullptr);
  EXPECT_EQ(receiver.token, 3u);
}

TEST(TableMap, SameBytesAsTheGeneratedCreateFunction) {
  // The chunk count and the two states are 0, the wire defaults, so both builders leave them out.
  const File file{1, "/mnt/a", "/data/a.tvn", 0, 1048576, true, 0, 1};
  flatbuffers::FlatBufferBuilder b;
  // Parts in descending field order, then flatc's create function.
  const auto mount_point = b.CreateString(file.mountpoint);
  const auto path = b.CreateString(file.path);
  b.Finish(schema::CreateFile(b, file.token, path, mount_point, file.numchunks, file.chunksize, file.automount,
                              static_cast<schema::FileState>(file.state),
                              static_cast<schema::FileMonitorState>(file.monitorstate)));
  const Bytes generated(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
  // The record builder must produce exactly the bytes of flatc's create function: the same field
  // order, the same defaults left out.
  EXPECT_EQ(BuildRoot(file), generated);
}

}  // namespace
}  // namespace tavorin::client
