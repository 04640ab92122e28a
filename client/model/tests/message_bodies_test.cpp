/*
 * Checks the table of message bodies, which maps a message type to the root table its body must
 * verify as, and the sound, unsound or unknown-type answers of VerifyMessageBody. Helpers build a
 * field-less table and wrap it as a frame body: a 4-byte little-endian length N, a header buffer
 * of N bytes, then frame data. The tests cover every row, the frame length bounds, the choice of
 * table by type, and the agreement between the rows and the protocol's list of replies.
 */
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <boost/endian/conversion.hpp>

#include "client/model/message_bodies.hpp"
#include "responses_generated.h"

namespace tavorin::client {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A table with no field is a sound body of every root table without required fields.
Bytes EmptyTable() {
  flatbuffers::FlatBufferBuilder b;
  // EndTable on a table just started writes a vtable with no fields; the cast gives Finish a root
  // offset.
  b.Finish(flatbuffers::Offset<flatbuffers::Table>(b.EndTable(b.StartTable())));
  return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

// A frame body: the header's length, the header buffer, then frame data.
Bytes FrameBody(const Bytes& header, std::size_t data_size) {
  // The whole body starts as 0xAB filler; the length and header then overwrite the front, leaving
  // data_size filler bytes as frame data.
  Bytes body(4 + header.size() + data_size, 0xAB);
  const auto n = static_cast<std::uint32_t>(header.size());
  boost::endian::store_little_u32(body.data(), n);
  std::copy(header.begin(), header.end(), body.begin() + 4);
  return body;
}

TEST(MessageBodies, EveryRowVerifiesItsOwnTable) {
  const Bytes empty = EmptyTable();
  const Bytes garbage(16, 0xFF);
  for (const MessageBodyRow& row : kMessageBodies) {
    // GetFilesResponse is the one table expected to reject the field-less body; frame rows get it
    // wrapped with three bytes of data.
    const BodyCheck expected = row.table == "GetFilesResponse" ? BodyCheck::kUnsound : BodyCheck::kSound;
    const Bytes body = row.kind == BodyKind::kFrame ? FrameBody(empty, 3) : empty;
    EXPECT_EQ(VerifyMessageBody(row.type, body.data(), body.size()), expected) << row.message;
    // Sixteen 0xFF bytes give a root offset far past the buffer's end, so every row must refuse
    // them.
    EXPECT_EQ(VerifyMessageBody(row.type, garbage.data(), garbage.size()), BodyCheck::kUnsound) << row.message;
  }
}

TEST(MessageBodies, FrameLengthBounds) {
  constexpr std::uint16_t kH264Frame = 8010;
  const Bytes header = EmptyTable();
  Bytes exact = FrameBody(header, 0);
  EXPECT_EQ(VerifyMessageBody(kH264Frame, exact.data(), exact.size()), BodyCheck::kSound) << "no frame data";
  exact[0] = static_cast<std::uint8_t>(exact[0] + 1);  // N one larger than the rest of the body
  EXPECT_EQ(VerifyMessageBody(kH264Frame, exact.data(), exact.size()), BodyCheck::kUnsound);
  const Bytes three{1, 0, 0};
  // Three bytes cannot hold the 4-byte length prefix.
  EXPECT_EQ(VerifyMessageBody(kH264Frame, three.data(), three.size()), BodyCheck::kUnsound);
}

TEST(MessageBodies, TypeChoosesTheTable) {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(schema::CreateGetFilesResponse(b, b.CreateVector<flatbuffers::Offset<schema::File>>({})));
  const Bytes files(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
  // Type 23 verifies as GetFilesResponse, where a body with an empty files list is sound.
  EXPECT_EQ(VerifyMessageBody(23, files.data(), files.size()), BodyCheck::kSound);
  EXPECT_EQ(VerifyMessageBody(1, files.data(), files.size()), BodyCheck::kUnknownType) << "ADDGROUP has no reply body";
  // 8006 has no row, so the body is not checked at all.
  EXPECT_EQ(VerifyMessageBody(8006, files.data(), files.size()), BodyCheck::kUnknownType);
}

// The reply types whose body the client reads, as the protocol lists them: each has its root table,
// ADDRECORDING's among them (a token in field 0, written here by field id).
TEST(MessageBodies, EveryReplyWithABodyHasItsTable) {
  const std::uint16_t replies[] = {4,  5,  6,  20, 22, 23, 24, 25, 26, 37,  39,  40,  41,  42,  43,
                                   58, 60, 62, 63, 73, 74, 78, 82, 90, 108, 113, 115, 137, 8053};
  for (const std::uint16_t type : replies) {
    EXPECT_EQ(std::count_if(kMessageBodies.begin(), kMessageBodies.end(),
                            [&](const MessageBodyRow& row) { return row.type == type; }),
              1)
        << type;
  }
  // A row counts as a reply row when FindOperation knows its type; rows for which it returns
  // nullptr are not counted.
  const auto reply_rows = std::count_if(kMessageBodies.begin(), kMessageBodies.end(),
                                        [](const MessageBodyRow& row) { return FindOperation(row.type) != nullptr; });
  EXPECT_EQ(reply_rows, std::ssize(replies)) << "a reply row that the protocol does not list";

  flatbuffers::FlatBufferBuilder b;
  const auto start = b.StartTable();
  // Vtable offset 4 is field 0's slot, since the vtable opens with two 2-byte sizes; the default 0
  // differs from the value, so the builder stores it.
  b.AddElement<std::uint64_t>(4, 0x1122334455667788u, 0);  // field 0
  b.Finish(flatbuffers::Offset<flatbuffers::Table>(b.EndTable(start)));
  EXPECT_EQ(VerifyMessageBody(4, b.GetBufferPointer(), b.GetSize()), BodyCheck::kSound);
}

}  // namespace
}  // namespace tavorin::client
