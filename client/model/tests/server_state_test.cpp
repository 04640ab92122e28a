// The server-state values: the state builder against the snapshot reader (a full state written and read
// back), and the snapshot readers' defaults and required fields.
#include <cstdint>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

#include "client/model/records_state.hpp"
#include "client/model/server_state.hpp"
#include "client/model/tests/state_sample.hpp"
#include "client/model/verify_body.hpp"

namespace tavorin::client {
namespace {

using testing_state::FullState;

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


}  // namespace
}  // namespace tavorin::client
