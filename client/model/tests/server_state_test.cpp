// The server-state values: the state builder against the snapshot reader (a full state written and read
// back), the snapshot readers' defaults and required fields, and the independence of copies.
#include <cstdint>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

#include "client/model/records_state.hpp"
#include "client/model/server_state.hpp"
#include "client/model/verify_body.hpp"

namespace tavorin::client {
namespace {

// A state with every scalar off its default, every list holding an element and every optional present.
ServerState FullState() {
  ServerState s;
  s.text1 = "t1";
  s.text2 = "t2";
  s.text3 = "t3";
  s.integer1 = -1;
  s.text4 = "t4";
  s.text5 = "t5";
  s.version = VersionTriple(2, 4, 1000);
  s.value1 = 7;
  s.textList1 = {"a", "b"};
  s.textList2 = {"c"};
  s.onvifUsers = {{1, "onvif", 2}};
  Group group;
  group.token = 3;
  group.name = "group";
  group.list = {1, 2};
  group.flag3 = true;
  s.groups = {group};
  s.users = {{4, "user", 3, {1, 2}}};
  s.files = {{5, "/mnt/a", "/data/a.tvn", 64, 1 << 20, true, 1, 1}};
  s.receivers = {{6, 1, "rtsp://127.0.0.1/a", false, "x", "y", {"p=1"}, 3}};
  Recording recording;
  recording.token = 8;
  recording.name = "front door";
  recording.latitude = 1.5;
  recording.longitude = -2.5;
  recording.activejob = 9;
  RecordingTrack track;
  track.id = 1;
  track.token = 10;
  track.pairlist2 = {{1, 2}, {3, 4}};
  recording.tracks = {track};
  s.recordings = {recording};
  s.serverLogMessages = {{11, 2, "log"}};
  s.integer2 = -2;
  Layout layout;
  layout.token = 12;
  layout.name = "layout";
  layout.windows.resize(1);
  layout.windows[0].views1.resize(2);
  layout.windows[0].views2.resize(1);
  s.layouts = {layout};
  s.maps = {{13, "m1", "m2", "m3", 14}};
  s.valueTextItems = {{1, 2, 3, ~std::uint64_t{0}, "v1", "v2", "v3"}};
  s.integer3 = -3;
  s.integer4 = 4;
  s.integer5 = 5;
  s.value2 = 15;
  s.location = LatLong{51.5, -0.1};
  s.valuePairs = {{16, 17}};
  s.text6 = "t6";
  s.byteValue1 = 9;
  s.text7 = "t7";
  s.value3 = 18;
  s.textList3 = {"d"};
  s.plugins = {{19, "plugin", true, "cfg", 3, 1, "state"}};
  s.stringPairs = {{"k", "v", 1}};
  EventActionInput input{1, "in", {{1, "a"}}, {{2, -2, "b"}}, {{"c", 3, "d"}}, {{4, "e"}}, {{5, "f"}}, {{6, 6, "g"}}};
  EventActionOutput output{2, "out", {1}, {2}, {3}, {{"h", 4, "i"}}, {{5, 5, "j"}}, {{6, "k"}}};
  s.eventActions = {{20, "action", {input}, {output}, false}};
  s.mqtt = {"broker", 1883, "user", "topic", true, "client"};
  s.value4 = 21;
  Item8101Settings settings;
  settings.options1 = Item8101Options{1, {1, 2}, 2, {}, 3, {3}, 4, 5, 6};
  settings.triple2 = Item8101Triple{7, 8, 9};
  Item8101Record record{22, "record", 1, 2, 3, 4, Item8101Bytes{1, 2, 3, 4}, std::nullopt};
  s.items8101 = {{23, -5, "item", {{"group", {{{1, 2}, 3, 4, 5, 6, 7, 8}}}}, settings, {record}}};
  s.mediaProfiles = {{"profile", "token", 24, 25}};
  s.shortList1 = {1, 2};
  s.text8 = "t8";
  DisplayPane pane;
  pane.token = 26;
  pane.text = "playing";
  pane.number5 = -6;
  s.displays = {{27, "d1", "d2", "d3", 28, 29, -7, "d4", {{30, 1, 2, {pane}}}, 31}};
  s.shortList2 = {3};
  s.shortList3 = {4, 5};
  s.shortValue1 = 32;
  s.shortValue2 = 33;
  s.flag1 = true;
  s.numberedStrings = {{1, 2, 3, "n1", "n2", 34}};
  s.byteIntTriples = {{1, -2, 3}};
  s.flag2 = true;
  s.bookmarks = {{35, "mark", {1}, {2}, {3}, 100, 200, "note"}};
  s.text9 = "t9";
  s.flag3 = true;
  s.byteValue2 = 0;  // off its absent value 2: must be stored
  s.text10 = "t10";
  s.text11 = "t11";
  s.ldap = {true, "ldap.example", 389, true, "dn", "base", "filter", "user", "secret"};
  s.nodeRecordings = {{36, "n1", "n2", 37, "n3", {recording}}};
  s.text12 = "t12";
  s.value5 = 38;
  s.text13 = "t13";
  s.clips = {{39, "clip", {1, 2}, 1, 2, 3, 4, "text"}};
  s.flag4 = true;
  s.ioDevices = {{"io", {{1, "name"}}, {{2, 1, true, false}}, {{3, 0, false, true}}}};
  s.byteValue3 = 40;
  s.text14 = "t14";
  s.typedStrings = {{1, "typed"}};
  s.shellyDevices = {{41, "shelly", "s2", "s3", true, {{1, true}}, {{2, true, 0.5, false}, {3, false, {}, {}}}, 42}};
  s.rtmpOutputs = {{43, "rtmp", 44, "a", "b", 1935, "c"}};
  s.text15 = "t15";
  Node node;
  node.token = 45;
  node.texts = {"x"};
  node.addresses = {{"127.0.0.1", 80}};
  s.nodes = {node};
  s.schedules = {{46, "schedule", {{1, 0, 1}, 0}, true}};
  s.smtpServers = {{47, "smtp", "from", 25, "a", "b", "c", "d"}};
  s.hardwareStats.emplace();
  s.hardwareStats->value1 = 48;
  s.hardwareStats->floatValue = 0.25;
  s.hardwareStats->devices = {{"cpu", "x86", 1, 2, 3, 1, {}}};
  s.hardwareStats->entries = {{"disk", "sda", 1, 2, 3, 4, 5}};
  s.flag5 = true;
  s.flag6 = true;
  return s;
}

std::vector<std::uint8_t> Bytes(const ServerState& state) {
  flatbuffers::FlatBufferBuilder fbb;
  state.BuildSubscribeResponse(fbb);
  return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
}

template <class State>
const char* Read(const std::vector<std::uint8_t>& body, State& out) {
  if (!VerifyBody<schema::SubscribeResponse>(body.data(), body.size())) return "verification";
  return ReadTable<SubscribeResponseMap<State>>(*flatbuffers::GetRoot<schema::SubscribeResponse>(body.data()), out);
}

// Written, read back and written again, the state gives the same bytes: every member that travels came
// back unchanged (the builder stores every non-default scalar, every text and list).
TEST(ServerStateTest, FullStateReadsBackToTheSameBytes) {
  const ServerState state = FullState();
  const auto body = Bytes(state);
  ServerState back;
  ASSERT_EQ(Read(body, back), nullptr);
  EXPECT_EQ(Bytes(back), body);

  SUBSCRIBERESPONSE response;
  ASSERT_EQ(Read(body, response), nullptr);
  EXPECT_EQ(response.error.code, 0);
  EXPECT_EQ(response.version, state.version);
  EXPECT_EQ(response.location, state.location);
  EXPECT_EQ(response.byteValue2, 0);
  EXPECT_EQ(response.valueTextItems, state.valueTextItems);
  EXPECT_EQ(response.displays.at(0).layouts, state.displays.at(0).layouts);
  EXPECT_EQ(response.displays.at(0).layouts.at(0).panes.at(0).text, "playing");
  EXPECT_EQ(response.shellyDevices.at(0).outputs.at(0).value, 0.5);
  EXPECT_EQ(response.shellyDevices.at(0).outputs.at(1).value, std::nullopt);
  EXPECT_EQ(response.items8101.at(0).records.at(0).bytes, (Item8101Bytes{1, 2, 3, 4}));
  EXPECT_FALSE(response.items8101.at(0).records.at(0).number.has_value());
  EXPECT_FALSE(response.items8101.at(0).settings.triple1.has_value());
  EXPECT_EQ(response.schedules.at(0).entries.values, (std::vector<std::uint32_t>{1, 0, 1}));
  EXPECT_EQ(response.nodeRecordings.at(0).recordings.at(0), back.recordings.at(0));
}

// What the builder leaves out reads as the reply's absent values: 0 and empty, except the second 8-bit
// parameter, which reads 2; the spatial items are never written; a Shelly device without its first
// text is dropped.
TEST(ServerStateTest, AbsentFieldsAndDroppedEntries) {
  ServerState state;
  state.byteValue2 = 2;
  state.spatialItems = {{1, true, "room", {1, 2, 3}, {4, 5, 6}, 7}};
  state.shellyDevices = {{1, "", "no name", "", false, {}, {}, 0}, {2, "named", "", "", false, {}, {}, 0}};
  const auto body = Bytes(state);
  const auto& table = *flatbuffers::GetRoot<schema::SubscribeResponse>(body.data());
  EXPECT_FALSE(reinterpret_cast<const flatbuffers::Table*>(&table)->CheckField(schema::SubscribeResponse::VT_BYTE_54));
  EXPECT_EQ(table.items_63(), nullptr);
  EXPECT_EQ(table.lat_long(), nullptr);
  SUBSCRIBERESPONSE response(Error{});
  ASSERT_EQ(Read(body, response), nullptr);
  EXPECT_EQ(response.byteValue1, 0);
  EXPECT_EQ(response.byteValue2, 2);
  EXPECT_FALSE(response.location.has_value());
  EXPECT_TRUE(response.spatialItems.empty());
  ASSERT_EQ(response.shellyDevices.size(), 1u);
  EXPECT_EQ(response.shellyDevices[0].token, 2u);
}

TEST(ServerStateTest, ErrorAndDefaultConstructedValues) {
  const SUBSCRIBERESPONSE failed(Error{10, "Operation cancelled"});
  EXPECT_EQ(failed.error.code, 10);
  EXPECT_EQ(failed.byteValue1, 2);
  EXPECT_EQ(failed.byteValue2, 2);
  EXPECT_EQ(failed.byteValue3, 0);
  EXPECT_FALSE(failed.location.has_value());
  EXPECT_TRUE(failed.mqtt.text1.empty() && failed.ldap.text1.empty() && !failed.hardwareStats);
  const ServerState empty;
  EXPECT_EQ(empty.byteValue1, 0);
  EXPECT_EQ(empty.byteValue2, 0);
  EXPECT_EQ(empty.version, VersionTriple());
  const GETSTATERESPONSE get_failed(Error{4, "x"});
  EXPECT_FALSE(get_failed.location.has_value());
}

// GetStateResponse: the required parameters and lists, reported in order, and the position read only
// when present.
TEST(ServerStateTest, SnapshotRequiredFieldsAndPosition) {
  flatbuffers::FlatBufferBuilder fbb;
  auto finish = [&](bool parameters, int lists, bool position) {
    fbb.Clear();
    const auto empty_list = [&] { return fbb.CreateVector(std::vector<flatbuffers::Offset<schema::File>>{}).o; };
    std::vector<flatbuffers::uoffset_t> offsets;
    for (int i = 0; i < lists; ++i) offsets.push_back(empty_list());
    const auto text = fbb.CreateString("t");
    const auto texts = fbb.CreateVectorOfStrings(std::vector<std::string>{});
    schema::GetStateResponseBuilder b(fbb);
    const schema::Version version(1, 2, 3);
    const schema::LatLong here(1.0, 2.0);
    if (parameters) {
      b.add_text_0(text);
      b.add_text_1(text);
      b.add_text_2(text);
      b.add_text_4(text);
      b.add_version(&version);
      b.add_text_list_8(texts);
      b.add_text_list_9(texts);
    }
    const flatbuffers::voffset_t ids[] = {
        schema::GetStateResponse::VT_ONVIF_USERS, schema::GetStateResponse::VT_GROUPS,
        schema::GetStateResponse::VT_USERS,       schema::GetStateResponse::VT_FILES,
        schema::GetStateResponse::VT_RECEIVERS,   schema::GetStateResponse::VT_RECORDINGS,
        schema::GetStateResponse::VT_SERVER_LOG_MESSAGES};
    for (int i = 0; i < lists; ++i) fbb.AddOffset(ids[i], flatbuffers::Offset<void>(offsets[static_cast<std::size_t>(i)]));
    if (position) b.add_lat_long(&here);
    fbb.Finish(b.Finish());
    return flatbuffers::GetRoot<schema::GetStateResponse>(fbb.GetBufferPointer());
  };
  EXPECT_STREQ(MissingSnapshotField(*finish(false, 7, false)), "Parameters");
  const char* const expected[] = {"ONVIF users", "Groups", "Users", "Files", "Receivers", "Recordings",
                                  "server log messages"};
  for (int lists = 0; lists < 7; ++lists) EXPECT_STREQ(MissingSnapshotField(*finish(true, lists, false)), expected[lists]);
  EXPECT_EQ(MissingSnapshotField(*finish(true, 7, false)), nullptr);

  GETSTATERESPONSE response;
  ASSERT_EQ(ReadTable<GetStateResponseMap<GETSTATERESPONSE>>(*finish(true, 7, true), response), nullptr);
  EXPECT_EQ(response.location, (LatLong{1.0, 2.0}));
  EXPECT_EQ(response.version, VersionTriple(1, 2, 3));
  ASSERT_EQ(ReadTable<GetStateResponseMap<GETSTATERESPONSE>>(*finish(true, 7, false), response), nullptr);
  EXPECT_FALSE(response.location.has_value());
}

// A location entry (no default constructor) reads through the map's blank record; its position is
// optional per entry.
TEST(ServerStateTest, LocationListReadsWithAndWithoutPosition) {
  flatbuffers::FlatBufferBuilder fbb;
  const std::vector<Location> locations = {Location(5, LatLong{1.0, 2.0}), Location(6)};
  const auto list = fbb.CreateVector(BuildList(fbb, locations));
  fbb.Finish(schema::CreateGetLocationsResponse(fbb, list));
  const auto* table = flatbuffers::GetRoot<schema::GetLocationsResponse>(fbb.GetBufferPointer());
  std::vector<Location> back;
  ASSERT_EQ(ReadTableList<TableMap<Location>>(*table->locations(), back), nullptr);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].value, 5u);
  EXPECT_EQ(back[0].latlong, (LatLong{1.0, 2.0}));
  EXPECT_EQ(back[1].value, 6u);
  EXPECT_FALSE(back[1].latlong.has_value());
}

// Copies, moves and assignments of the state values: the copy owns every text and list (mutating or
// destroying the source leaves it intact; ASan reports any shared buffer).
template <class T>
class StateValueCopyTest : public ::testing::Test {};

template <class T>
T Filled() {
  const ServerState s = FullState();
  if constexpr (std::is_same_v<T, ServerState>) {
    return s;
  } else if constexpr (std::is_same_v<T, HardwareStats>) {
    return *s.hardwareStats;
  } else {
    T value{};
    value.text1 = s.text1;
    value.recordings = s.recordings;
    value.layouts = s.layouts;
    value.location = s.location;
    return value;
  }
}

template <class T>
std::string Probe(const T& value) {
  if constexpr (std::is_same_v<T, HardwareStats>) return value.devices.empty() ? "" : value.devices[0].text1;
  else return value.text1 + (value.recordings.empty() ? "" : value.recordings[0].name);
}

template <class T>
void Scribble(T& value) {
  if constexpr (std::is_same_v<T, HardwareStats>) {
    value.devices[0].text1.assign(64, 'x');
  } else {
    value.text1.assign(64, 'x');
    value.recordings[0].name.assign(64, 'y');
  }
}

using StateValues = ::testing::Types<SUBSCRIBERESPONSE, GETSTATERESPONSE, ServerState, StateSnapshot, HardwareStats>;
TYPED_TEST_SUITE(StateValueCopyTest, StateValues);

TYPED_TEST(StateValueCopyTest, CopiesShareNothing) {
  auto source = std::make_unique<TypeParam>(Filled<TypeParam>());
  const std::string original = Probe(*source);
  ASSERT_FALSE(original.empty());

  TypeParam copied(*source);
  TypeParam assigned;
  assigned = *source;
  Scribble(*source);
  EXPECT_EQ(Probe(copied), original);
  EXPECT_EQ(Probe(assigned), original);

  TypeParam moved(std::move(copied));
  TypeParam move_assigned;
  move_assigned = std::move(assigned);
  source.reset();
  EXPECT_EQ(Probe(moved), original);
  EXPECT_EQ(Probe(move_assigned), original);
  move_assigned = moved;  // assignment over a filled value
  moved = TypeParam();
  EXPECT_EQ(Probe(move_assigned), original);
}

}  // namespace
}  // namespace tavorin::client
