// The SUBSCRIBE reply value read from what the state builder writes: the members as written, and the
// absent ones as the reply reads them.
#include <cstdint>
#include <optional>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

#include "client/model/records_state.hpp"
#include "client/model/server_state.hpp"
#include "client/model/tests/state_sample.hpp"
#include "client/model/verify_body.hpp"

namespace tavorin::client {
namespace {

using testing_state::Bytes;
using testing_state::FullState;

const char* Read(const std::vector<std::uint8_t>& body, SUBSCRIBERESPONSE& out) {
  if (!VerifyBody<schema::SubscribeResponse>(body.data(), body.size())) return "verification";
  return ReadTable<SubscribeResponseMap<SUBSCRIBERESPONSE>>(
      *flatbuffers::GetRoot<schema::SubscribeResponse>(body.data()), out);
}

TEST(SubscribeResponseTest, FullStateReadsAsTheReply) {
  const ServerState state = FullState();
  const auto body = Bytes(state);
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
  EXPECT_EQ(response.nodeRecordings.at(0).recordings.at(0), state.recordings.at(0));
}

// What the builder leaves out reads as the reply's absent values: 0 and empty, except the second 8-bit
// parameter, which reads 2; the spatial items are never written; a Shelly device without its first
// text is dropped.
TEST(SubscribeResponseTest, AbsentFieldsAndDroppedEntries) {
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

}  // namespace
}  // namespace tavorin::client
