// The GETSTATE snapshot reader: its required fields, its position and the location list.
#include <cstdint>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

#include "client/model/records_state.hpp"
#include "client/model/server_state.hpp"

namespace tavorin::client {
namespace {

// GetStateResponse: the required parameters and lists, reported in order, and the position read only
// when present.
TEST(ServerStateTest, SnapshotRequiredFieldsAndPosition) {
  flatbuffers::FlatBufferBuilder fbb;
  // Rebuilds one GetStateResponse: the parameter group or none, the first `lists` of the seven
  // required lists, and the position if asked. The returned root points into fbb, so each call
  // invalidates the previous root.
  auto finish = [&](bool parameters, int lists, bool position) {
    fbb.Clear();
    // .o takes the raw offset, so each empty vector can be attached by vtable id through AddOffset
    // below.
    const auto empty_list = [&] { return fbb.CreateVector(std::vector<flatbuffers::Offset<schema::File>>{}).o; };
    std::vector<flatbuffers::uoffset_t> offsets;
    offsets.reserve(static_cast<std::size_t>(lists));
    // Every vector and string is created before GetStateResponseBuilder starts, since FlatBuffers
    // allows no object creation inside an open table.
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
    // Listed in the order of the expected messages; lists are attached as a prefix, so the first
    // one missing is ids[lists].
    const flatbuffers::voffset_t ids[] = {schema::GetStateResponse::VT_ONVIF_USERS,
                                          schema::GetStateResponse::VT_GROUPS,
                                          schema::GetStateResponse::VT_USERS,
                                          schema::GetStateResponse::VT_FILES,
                                          schema::GetStateResponse::VT_RECEIVERS,
                                          schema::GetStateResponse::VT_RECORDINGS,
                                          schema::GetStateResponse::VT_SERVER_LOG_MESSAGES};
    // AddOffset with an id is the builder's generic field setter, the same call the typed add_
    // methods make.
    for (int i = 0; i < lists; ++i)
      fbb.AddOffset(ids[i], flatbuffers::Offset<void>(offsets[static_cast<std::size_t>(i)]));
    if (position) b.add_lat_long(&here);
    fbb.Finish(b.Finish());
    return flatbuffers::GetRoot<schema::GetStateResponse>(fbb.GetBufferPointer());
  };
  // All seven lists but no parameters gives "Parameters", so the parameter group is checked before
  // the lists.
  EXPECT_STREQ(MissingSnapshotField(*finish(false, 7, false)), "Parameters");
  const char* const expected[] = {"ONVIF users",        "Groups", "Users", "Files", "Receivers", "Recordings",
                                  "server log messages"};
  // Each prefix of lists leaves exactly the next one missing: 0 lists gives "ONVIF users", 6 gives
  // "server log messages".
  for (int lists = 0; lists < 7; ++lists)
    EXPECT_STREQ(MissingSnapshotField(*finish(true, lists, false)), expected[lists]);
  EXPECT_EQ(MissingSnapshotField(*finish(true, 7, false)), nullptr);

  GETSTATERESPONSE response;
  ASSERT_EQ(ReadTable<GetStateResponseMap<GETSTATERESPONSE>>(*finish(true, 7, true), response), nullptr);
  EXPECT_EQ(response.location, (LatLong{1.0, 2.0}));
  EXPECT_EQ(response.version, VersionTriple(1, 2, 3));
  // Reading into the same response again clears location when lat_long is absent, instead of
  // keeping the earlier 1.0, 2.0.
  ASSERT_EQ(ReadTable<GetStateResponseMap<GETSTATERESPONSE>>(*finish(true, 7, false), response), nullptr);
  EXPECT_FALSE(response.location.has_value());
}

// A location entry (no default constructor) reads through the map's blank record; its position is
// optional per entry.
TEST(ServerStateTest, LocationListReadsWithAndWithoutPosition) {
  flatbuffers::FlatBufferBuilder fbb;
  // Location(6) has no position, so the second entry covers an absent lat_long reading back as
  // nullopt.
  const std::vector<Location> locations = {Location(5, LatLong{1.0, 2.0}), Location(6)};
  // BuildList writes each entry and returns their offsets, which CreateVector gathers into the
  // list.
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
