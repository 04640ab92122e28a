/*
 * Builds the fake server's reply bodies as finished FlatBuffers. Each reply function fills a fresh
 * builder from client model values and finishes it with the response table as root. Finish then
 * copies the bytes out. FakeServerConfig's copy, move and destruction are all defaulted here.
 */
#include "testing/fake_server_bodies.hpp"

#include <flatbuffers/flatbuffers.h>

#include "client/model/records.hpp"
#include "client/model/records_state.hpp"
#include "responses_generated.h"
#include "testing/fake_server.hpp"

namespace testing_support {
namespace {

namespace schema = tavorin::schema;

// Valid only after the builder's own Finish call; the copy holds exactly the finished buffer's
// bytes, with no size prefix.
std::string Finish(const flatbuffers::FlatBufferBuilder& b) {
  return {reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize()};
}

}  // namespace

std::string GetStateReplyBody(const tavorin::client::ServerState& state) {
  flatbuffers::FlatBufferBuilder b;
  // The whole response table comes from the table map for ServerState, not from a schema Create
  // function.
  b.Finish(tavorin::client::BuildTable<tavorin::client::GetStateResponseMap<tavorin::client::ServerState>>(b, state));
  return Finish(b);
}

std::string ReceiversReplyBody(const std::vector<tavorin::client::Receiver>& receivers) {
  flatbuffers::FlatBufferBuilder b;
  // The vector is built before CreateGetReceiversResponse starts its table, as FlatBuffers
  // requires; an empty list still writes an empty vector.
  b.Finish(schema::CreateGetReceiversResponse(b, b.CreateVector(tavorin::client::BuildList(b, receivers))));
  return Finish(b);
}

std::string FilesReplyBody(const std::vector<tavorin::client::File>& list) {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(schema::CreateGetFilesResponse(b, b.CreateVector(tavorin::client::BuildList(b, list))));
  return Finish(b);
}

std::string RecordingsReplyBody(const std::vector<tavorin::client::Recording>& list) {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(schema::CreateGetRecordingsResponse(b, b.CreateVector(tavorin::client::BuildList(b, list))));
  return Finish(b);
}

FakeServerConfig::FakeServerConfig() = default;
FakeServerConfig::FakeServerConfig(const FakeServerConfig&) = default;
FakeServerConfig::FakeServerConfig(FakeServerConfig&&) noexcept = default;
FakeServerConfig& FakeServerConfig::operator=(const FakeServerConfig&) = default;
FakeServerConfig& FakeServerConfig::operator=(FakeServerConfig&&) noexcept = default;
FakeServerConfig::~FakeServerConfig() = default;

}  // namespace testing_support
