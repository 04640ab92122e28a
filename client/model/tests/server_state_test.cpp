// The server-state values: the state builder against the state reader (a full state written and read
// back), and the values' defaults.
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

using testing_state::Bytes;
using testing_state::FullState;

const char* Read(const std::vector<std::uint8_t>& body, ServerState& out) {
  if (!VerifyBody<schema::SubscribeResponse>(body.data(), body.size())) return "verification";
  return ReadTable<SubscribeResponseMap<ServerState>>(*flatbuffers::GetRoot<schema::SubscribeResponse>(body.data()),
                                                      out);
}

// Written, read back and written again, the state gives the same bytes: every member that travels came
// back unchanged (the builder stores every non-default scalar, every text and list).
TEST(ServerStateTest, FullStateReadsBackToTheSameBytes) {
  const ServerState state = FullState();
  const auto body = Bytes(state);
  ServerState back;
  ASSERT_EQ(Read(body, back), nullptr);
  EXPECT_EQ(Bytes(back), body);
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

}  // namespace
}  // namespace tavorin::client
