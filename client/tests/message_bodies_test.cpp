/*
 * Checks VerifyMessageBody against every row of kMessageBodies, using a table with no fields and
 * 16 bytes of 0xFF. A second test uses a real GetFilesResponse buffer to show that the type number
 * decides which table is verified, and that a type with no reply body is reported as unknown.
 */
#include <cstdint>
#include <string_view>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

#include "client/message_bodies.hpp"
#include "responses_generated.h"

namespace tavorin::client {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A table with no field is a sound body of every root table without required fields.
Bytes EmptyTable() {
  flatbuffers::FlatBufferBuilder b;
  // StartTable followed at once by EndTable yields a table with zero fields, and Finish prepends
  // the root offset that points to it.
  b.Finish(flatbuffers::Offset<flatbuffers::Table>(b.EndTable(b.StartTable())));
  return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

TEST(MessageBodies, EveryRowVerifiesItsOwnTable) {
  const Bytes empty = EmptyTable();
  // Read as a root offset, 0xFFFFFFFF points far past these 16 bytes, so every row must reject the
  // buffer.
  const Bytes garbage(16, 0xFF);
  for (const MessageBodyRow& row : kMessageBodies) {
    // Only the GetFilesResponse row expects the empty table to fail.
    const BodyCheck expected = row.table == "GetFilesResponse" ? BodyCheck::kUnsound : BodyCheck::kSound;
    EXPECT_EQ(VerifyMessageBody(row.type, empty.data(), empty.size()), expected) << row.message;
    EXPECT_EQ(VerifyMessageBody(row.type, garbage.data(), garbage.size()), BodyCheck::kUnsound) << row.message;
  }
}

TEST(MessageBodies, TypeChoosesTheTable) {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(schema::CreateGetFilesResponse(b, b.CreateVector<flatbuffers::Offset<schema::File>>({})));
  const Bytes files(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
  // The same bytes count as sound under type 23, as the files reply seeds number it, but as an
  // unknown type elsewhere.
  EXPECT_EQ(VerifyMessageBody(23, files.data(), files.size()), BodyCheck::kSound);
  EXPECT_EQ(VerifyMessageBody(1, files.data(), files.size()), BodyCheck::kUnknownType) << "ADDGROUP has no reply body";
  EXPECT_EQ(VerifyMessageBody(8006, files.data(), files.size()), BodyCheck::kUnknownType);

}

}  // namespace
}  // namespace tavorin::client
