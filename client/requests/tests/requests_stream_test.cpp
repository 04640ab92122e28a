// The stream control, search, snapshot, folder, location and removal requests against the fake server:
// what their bodies store (read back by field id, not through the generated accessors, so that a field
// id that the schema gets wrong shows), what their replies deliver, and where a bad reply body goes.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "client/connection/quiet_client.hpp"
#include "common_generated.h"
#include "responses_generated.h"
#include "testing/connected_client.hpp"
#include "testing/fake_server.hpp"
#include "testing/table_fields.hpp"

namespace tavorin::client {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeServer;
using testing_support::FakeServerConfig;
using testing_support::FieldSlot;
using testing_support::Get;
using testing_support::Reaction;
using testing_support::StoredFieldIds;

// A connected client on an io context of its own thread, against a fake server.
class RequestsStream : public testing_support::ConnectedClientTest<> {
 protected:
  RequestsStream() : ConnectedClientTest("RequestsStream", 1) {}

  // The body of the last request of `type` that the server received, in 8-byte aligned storage.
  std::vector<std::uint64_t> LastBody(std::uint16_t type) const {
    const auto bodies = server_->RequestBodies(type);
    if (bodies.empty()) return {};
    std::vector<std::uint64_t> aligned((bodies.back().size() + 7) / 8 + 1, 0);
    std::memcpy(aligned.data(), bodies.back().data(), bodies.back().size());
    aligned.back() = bodies.back().size();  // the length rides behind the bytes
    return aligned;
  }
};

const flatbuffers::Table& Root(const std::vector<std::uint64_t>& body) {
  return *flatbuffers::GetRoot<flatbuffers::Table>(body.data());
}

std::string Bytes(const std::vector<std::uint64_t>& body) {
  return std::string(reinterpret_cast<const char*>(body.data()), body.empty() ? 0 : body.back());
}

// One stored field and its value; a string or vector field is checked for presence only here.
struct Present {};
using Value = std::variant<Present, std::uint64_t, std::uint32_t, std::uint8_t, float>;
struct Stored {
  int id;
  Value value;
};

void ExpectField(const flatbuffers::Table& table, const Stored& field, const std::string& name) {
  std::visit(
      [&](auto expected) {
        using T = decltype(expected);
        if constexpr (std::is_same_v<T, float>) {
          // Bit for bit: a NaN is stored as given, -0.0 never is.
          EXPECT_EQ(std::bit_cast<std::uint32_t>(table.GetField<float>(FieldSlot(field.id), 0.0f)),
                    std::bit_cast<std::uint32_t>(expected))
              << name << " id " << field.id;
        } else if constexpr (!std::is_same_v<T, Present>) {
          EXPECT_EQ(table.GetField<T>(FieldSlot(field.id), T{}), expected) << name << " id " << field.id;
        }
      },
      field.value);
}

constexpr std::uint64_t kBig = 1ull << 40;
constexpr std::uint64_t kTop = 1ull << 63;

// Scalars equal to their defaults (0, -0.0, an empty optional, a true flag) are left out; texts and
// lists are stored also when empty; every value sits at the id its table gives it.
TEST_F(RequestsStream, BodiesStoreEachArgumentAtItsId) {
  struct Case {
    const char* name;
    std::uint16_t type;
    std::function<Error(Client&)> send;
    std::vector<Stored> stored;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"ControlStream defaults",
       16,
       [](Client& c) { return Get(c.ControlStream(5, 0, 0, 0, 0, {}, {}, {}, 0)).error; },
       {{0, std::uint64_t{5}}}},
      {"ControlStream all",
       16,
       [](Client& c) { return Get(c.ControlStream(kBig, 2, 3, 0, 255, 6, {}, kTop, 9)).error; },
       {{0, kBig},
        {1, std::uint64_t{2}},
        {2, std::uint8_t{3}},
        {4, std::uint8_t{255}},
        {5, std::uint64_t{6}},
        {7, kTop},
        {8, std::uint8_t{9}}}},
      {"ControlStream2",
       17,
       [](Client& c) { return Get(c.ControlStream2(7, 0, 1, kBig)).error; },
       {{0, std::uint64_t{7}}, {2, std::uint8_t{1}}, {3, kBig}}},
      {"ControlStream3", 18, [](Client& c) { return Get(c.ControlStream3(0, 4)).error; }, {{1, std::uint64_t{4}}}},
      {"ControlStream4 empty",
       19,
       [](Client& c) { return Get(c.ControlStream4(8, {})).error; },
       {{0, std::uint64_t{8}}}},
      {"ControlStream4",
       19,
       [](Client& c) { return Get(c.ControlStream4(8, kTop)).error; },
       {{0, std::uint64_t{8}}, {1, kTop}}},
      {"CreateFindMotion",
       60,
       [nan](Client& c) {
         return Get(c.CreateFindMotion(kBig, 0xffffffffu, 10, 20, 0.0f, -0.0f, nan, 0.5f, -1.5f, 200)).error;
       },
       {{0, kBig},
        {1, std::uint32_t{0xffffffffu}},
        {2, std::uint64_t{10}},
        {3, std::uint64_t{20}},
        {6, nan},
        {7, 0.5f},
        {8, -1.5f},
        {9, std::uint8_t{200}}}},
      {"CreateFindObject",
       63,
       [](Client& c) { return Get(c.CreateFindObject(3, 4, 0, 6, 0.25f, 0.0f, 0.0f, 1.0f)).error; },
       {{0, std::uint64_t{3}}, {1, std::uint32_t{4}}, {3, std::uint64_t{6}}, {4, 0.25f}, {7, 1.0f}}},
      {"CreateStream",
       20,
       [](Client& c) { return Get(c.CreateStream(9, 2)).error; },
       {{0, std::uint64_t{9}}, {1, std::uint32_t{2}}}},
      {"GetSnapshot",
       62,
       [](Client& c) { return Get(c.GetSnapshot(1, 2, kBig, 0.125f, 0.25f, 0.5f, 2.0f)).error; },
       {{0, std::uint64_t{1}}, {1, std::uint32_t{2}}, {2, kBig}, {3, 0.125f}, {4, 0.25f}, {5, 0.5f}, {6, 2.0f}}},
      {"GetObjectTrackStatistics",
       73,
       [](Client& c) { return Get(c.GetObjectTrackStatistics(1, 2, 3, 4, kTop)).error; },
       {{0, std::uint64_t{1}}, {1, std::uint32_t{2}}, {2, std::uint64_t{3}}, {3, std::uint64_t{4}}, {4, kTop}}},
      {"GetLocations", 78, [](Client& c) { return Get(c.GetLocations(77)).error; }, {{0, std::uint64_t{77}}}},
      {"DeleteData empty", 139, [](Client& c) { return Get(c.DeleteData({}, 0, 0)).error; }, {{0, Present{}}}},
      {"DeleteData",
       139,
       [](Client& c) {
         return Get(c.DeleteData({1, kTop}, 2, 0)).error;
       },
       {{0, Present{}}, {1, std::uint64_t{2}}}},
      {"GetChildFolders empty path",
       8053,
       [](Client& c) { return Get(c.GetChildFolders("", true)).error; },
       {{0, Present{}}}},
      {"GetChildFolders flag false",
       8053,
       [](Client& c) { return Get(c.GetChildFolders("/srv/a", false)).error; },
       {{0, Present{}}, {1, std::uint8_t{0}}}},
      {"DestroyFindMotion", 61, [](Client& c) { return Get(c.DestroyFindMotion(kBig + 61)).error; }, {{0, kBig + 61}}},
      {"DestroyFindObject", 64, [](Client& c) { return Get(c.DestroyFindObject(kBig + 64)).error; }, {{0, kBig + 64}}},
      {"DestroyStream", 55, [](Client& c) { return Get(c.DestroyStream(kBig + 55)).error; }, {{0, kBig + 55}}},
      {"MountFile", 28, [](Client& c) { return Get(c.MountFile(kBig + 28)).error; }, {{0, kBig + 28}}},
      {"RemoveBookmark", 106, [](Client& c) { return Get(c.RemoveBookmark(kBig + 106)).error; }, {{0, kBig + 106}}},
      {"RemoveClip", 119, [](Client& c) { return Get(c.RemoveClip(kBig + 119)).error; }, {{0, kBig + 119}}},
      {"RemoveDisplay", 99, [](Client& c) { return Get(c.RemoveDisplay(kBig + 99)).error; }, {{0, kBig + 99}}},
      {"RemoveEventAction", 89, [](Client& c) { return Get(c.RemoveEventAction(kBig + 89)).error; }, {{0, kBig + 89}}},
      {"RemoveFile", 29, [](Client& c) { return Get(c.RemoveFile(kBig + 29)).error; }, {{0, kBig + 29}}},
      {"RemoveGroup", 30, [](Client& c) { return Get(c.RemoveGroup(kBig + 30)).error; }, {{0, kBig + 30}}},
      {"RemoveLayout", 71, [](Client& c) { return Get(c.RemoveLayout(kBig + 71)).error; }, {{0, kBig + 71}}},
  };
  Start({});
  for (const auto& c : cases) {
    ASSERT_EQ(c.send(*client_), Error()) << c.name;
    const auto body = LastBody(c.type);
    ASSERT_FALSE(body.empty()) << c.name;
    std::vector<int> ids;
    for (const auto& field : c.stored) ids.push_back(field.id);
    EXPECT_EQ(StoredFieldIds(Root(body)), ids) << c.name;
    for (const auto& field : c.stored) ExpectField(Root(body), field, c.name);
  }

  // The texts and lists themselves.
  Get(client_->GetChildFolders("", true));
  const auto folders = LastBody(8053);
  const auto* path = Root(folders).GetPointer<const flatbuffers::String*>(FieldSlot(0));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->str(), "");
  Get(client_->DeleteData({1, kTop}, 0, 0));
  const auto deleted = LastBody(139);
  const auto* tokens = Root(deleted).GetPointer<const flatbuffers::Vector<std::uint64_t>*>(FieldSlot(0));
  ASSERT_NE(tokens, nullptr);
  EXPECT_EQ(std::vector<std::uint64_t>(tokens->begin(), tokens->end()), (std::vector<std::uint64_t>{1, kTop}));
}

// A body with no stored field is the 12-byte empty table: the two requests without arguments, a
// single-field request whose value is 0, and an optional holding 0, which is the same as none.
TEST_F(RequestsStream, EmptyTablesAreTheTwelveByteBody) {
  const std::string empty_table("\x08\0\0\0\x04\0\x04\0\x04\0\0\0", 12);
  Start({});
  ASSERT_EQ(Get(client_->GetRootFolders()).error, Error());
  EXPECT_EQ(Bytes(LastBody(115)), empty_table);
  ASSERT_EQ(Get(client_->Reboot()).error, Error());
  EXPECT_EQ(Bytes(LastBody(85)), empty_table);
  ASSERT_EQ(Get(client_->RemoveLayout(0)).error, Error());
  EXPECT_EQ(Bytes(LastBody(71)), empty_table);
  ASSERT_EQ(Get(client_->GetLocations(0)).error, Error());
  EXPECT_EQ(Bytes(LastBody(78)), empty_table);

  Get(client_->ControlStream(5, 0, 0, 0, 0, {}, {}, {}, 0));
  const std::string without = Bytes(LastBody(16));
  Get(client_->ControlStream(5, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(Bytes(LastBody(16)), without);
  Get(client_->ControlStream4(0, 0));
  EXPECT_EQ(Bytes(LastBody(19)), empty_table);
}

// Each payload reply delivers the values that the server built into it.
TEST_F(RequestsStream, PayloadRepliesCarryTheirValues) {
  Start({});
  const FakeServerConfig sent;
  const auto stream = Get(client_->CreateStream(1, 2));
  ASSERT_EQ(stream.error, Error());
  EXPECT_EQ(stream.token, sent.createStream.token);
  EXPECT_EQ(stream.codecIndices, sent.createStream.codecIndices);
  EXPECT_EQ(Get(client_->CreateFindMotion(1, 2, 3, 4, 0, 0, 0, 0, 0, 0)).token, sent.findMotionToken);
  EXPECT_EQ(Get(client_->CreateFindObject(1, 2, 3, 4, 0, 0, 0, 0)).token, sent.findObjectToken);
  EXPECT_EQ(Get(client_->GetSnapshot(1, 2, 3, 0, 0, 0, 0)).data, sent.snapshot);

  const auto statistics = Get(client_->GetObjectTrackStatistics(1, 2, 3, 4, 5));
  ASSERT_EQ(statistics.error, Error());
  ASSERT_EQ(statistics.statistics.size(), sent.objectTrackStatistics.size());
  for (std::size_t i = 0; i < statistics.statistics.size(); ++i) {
    const auto& got = statistics.statistics[i];
    const auto& want = sent.objectTrackStatistics[i];
    EXPECT_EQ(std::tie(got.kind, got.value1, got.value2, got.value3),
              std::tie(want.kind, want.value1, want.value2, want.value3));
  }

  const auto locations = Get(client_->GetLocations(1));
  ASSERT_EQ(locations.error, Error());
  ASSERT_EQ(locations.locations.size(), 2u);
  EXPECT_EQ(locations.locations[0].value, sent.locations[0].value);
  EXPECT_EQ(locations.locations[0].latlong, sent.locations[0].latlong);
  EXPECT_EQ(locations.locations[1].value, sent.locations[1].value);
  EXPECT_FALSE(locations.locations[1].latlong.has_value());  // no position, not a pair of zeros

  const auto roots = Get(client_->GetRootFolders());
  ASSERT_EQ(roots.error, Error());
  ASSERT_EQ(roots.folders.size(), sent.rootFolders.size());
  for (std::size_t i = 0; i < roots.folders.size(); ++i) {
    EXPECT_EQ(roots.folders[i].path, sent.rootFolders[i].path);
    EXPECT_EQ(roots.folders[i].value, sent.rootFolders[i].value);
  }

  // The callback style delivers the same decoded reply.
  auto done = std::make_shared<std::promise<GETCHILDFOLDERSRESPONSE>>();
  client_->GetChildFolders("/", true,
                           [done](std::chrono::nanoseconds, const GETCHILDFOLDERSRESPONSE& r) { done->set_value(r); });
  const auto children = Get(done->get_future());
  ASSERT_EQ(children.error, Error());
  EXPECT_EQ(children.textList1, sent.childFolders.textList1);
  EXPECT_EQ(children.textList2, sent.childFolders.textList2);
}

std::string Finished(flatbuffers::FlatBufferBuilder& b) {
  return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

// A root folder without its path is left out; the others keep their order.
TEST_F(RequestsStream, RootFoldersWithoutPathAreLeftOut) {
  flatbuffers::FlatBufferBuilder b;
  const auto first = schema::CreateRootFolder(b, b.CreateString("/a"), 1);
  const auto nameless = schema::CreateRootFolder(b, 0, 2);
  const auto third = schema::CreateRootFolder(b, b.CreateString(""), 3);
  b.Finish(schema::CreateGetRootFoldersResponse(b, b.CreateVector(std::vector{first, nameless, third})));
  FakeServerConfig config;
  config.replyBodies[115] = Finished(b);
  Start(config);
  const auto roots = Get(client_->GetRootFolders());
  ASSERT_EQ(roots.error, Error());
  ASSERT_EQ(roots.folders.size(), 2u);
  EXPECT_EQ(roots.folders[0].path, "/a");
  EXPECT_EQ(roots.folders[1].path, "");  // present and empty is not absent
  EXPECT_EQ(roots.folders[1].value, 3u);
}

// A reply body that is no table fails with the reply's own text, except the child folders', which is
// read as an error body. A required field that is absent fails with code 9.
TEST_F(RequestsStream, BadReplyBodiesTakeTheirDocumentedPath) {
  struct Case {
    std::uint16_t type;
    std::function<Error(Client&)> send;
    Error expected;
  };
  const std::vector<Case> cases = {
      {20, [](Client& c) { return Get(c.CreateStream(1, 2)).error; },
       Error(4, "CreateStreamResponse verification failed")},
      {60, [](Client& c) { return Get(c.CreateFindMotion(1, 2, 3, 4, 0, 0, 0, 0, 0, 0)).error; },
       Error(4, "CreateFindMotionResponse verification failed")},
      {62, [](Client& c) { return Get(c.GetSnapshot(1, 2, 3, 0, 0, 0, 0)).error; },
       Error(4, "GetSnapshotResponse verification failed")},
      {63, [](Client& c) { return Get(c.CreateFindObject(1, 2, 3, 4, 0, 0, 0, 0)).error; },
       Error(4, "CreateFindObjectResponse verification failed")},
      {73, [](Client& c) { return Get(c.GetObjectTrackStatistics(1, 2, 3, 4, 5)).error; },
       Error(4, "GetObjectTrackStatistics verification failed")},
      {78, [](Client& c) { return Get(c.GetLocations(1)).error; },
       Error(4, "GetLocationsResponse verification failed")},
      {115, [](Client& c) { return Get(c.GetRootFolders()).error; },
       Error(4, "GetRootFoldersResponse verification failed")},
      {8053, [](Client& c) { return Get(c.GetChildFolders("/", true)).error; },
       Error(4, VerificationFailureText<GETCHILDFOLDERSRESPONSE>())},
  };
  for (const auto reaction : {Reaction::GarbageBody, Reaction::EmptyBody}) {
    FakeServerConfig config;
    for (const auto& c : cases) config.reactions[c.type] = reaction;
    Start(config);
    for (const auto& c : cases) EXPECT_EQ(c.send(*client_), c.expected) << c.type;
    Stop();
  }

  // A child-folders body that is an error table carries the server's refusal; a snapshot without its
  // bytes lacks a required field.
  flatbuffers::FlatBufferBuilder refusal;
  refusal.Finish(schema::CreateErrorResponse(refusal, 7, refusal.CreateString("no such folder")));
  flatbuffers::FlatBufferBuilder no_data;
  no_data.Finish(schema::CreateGetSnapshotResponse(no_data));
  FakeServerConfig config;
  config.replyBodies[8053] = Finished(refusal);
  config.replyBodies[62] = Finished(no_data);
  Start(config);
  EXPECT_EQ(Get(client_->GetChildFolders("/", true)).error, Error(7, "no such folder"));
  EXPECT_EQ(Get(client_->GetSnapshot(1, 2, 3, 0, 0, 0, 0)).error, Error(9, "GetSnapshotResponse missing data"));
}

// The four control-stream kinds wait in four registries, counted together.
TEST_F(RequestsStream, ControlStreamRequestsAreCountedTogether) {
  FakeServerConfig config;
  for (std::uint16_t type : {16, 17, 18}) config.reactions[type] = Reaction::Silence;
  Start(config);
  std::vector<std::future<CONTROLSTREAMRESPONSE>> silent;
  silent.push_back(client_->ControlStream(1, 0, 0, 0, 0, {}, {}, {}, 0));
  silent.push_back(client_->ControlStream2(1, 0, 0, 0));
  silent.push_back(client_->ControlStream3(1, 0));
  EXPECT_EQ(client_->GetNumControlStreamRequests(), 3u);
  EXPECT_EQ(Get(client_->ControlStream4(1, {})).error, Error());  // counted while in flight, then gone
  EXPECT_EQ(client_->GetNumControlStreamRequests(), 3u);
  client_->Destroy();
  EXPECT_EQ(client_->GetNumControlStreamRequests(), 0u);
  for (auto& request : silent) EXPECT_EQ(Get(std::move(request)).error, Error(10, "Operation cancelled"));
}

}  // namespace
}  // namespace tavorin::client
