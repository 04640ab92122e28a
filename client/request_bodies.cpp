/*
 * Writes the request tables of three message types into a caller's FlatBufferBuilder, each
 * overload chosen by its RequestTag and returning the table's offset as an untyped union offset.
 * Every string is created before its table starts, because a FlatBuffers table can refer only to
 * objects already written.
 */
#include "client/request_bodies.hpp"

#include "requests_generated.h"

namespace tavorin::client {

flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::ADDFILE>, flatbuffers::FlatBufferBuilder& builder,
                                    const std::string& mountPoint, const std::string& path, bool fillDisk,
                                    std::uint64_t numChunks, std::uint64_t chunkSize, bool automount) {
  // The strings are written in reverse field order, which moves only where their bytes fall, not
  // what the table holds.
  const auto path_offset = builder.CreateString(path);
  const auto mount_point_offset = builder.CreateString(mountPoint);
  // The two reserved flags are never written.
  return schema::CreateAddFileRequest(builder, mount_point_offset, path_offset, fillDisk, numChunks, chunkSize,
                                      automount)
      .Union();
}

flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::AUTHENTICATE>, flatbuffers::FlatBufferBuilder& builder,
                                    const std::string& username, const std::string& clientNonce,
                                    const std::string& key, const std::string& password, std::uint16_t numberA) {
  // As with ADDFILE, all four strings are written first, last field first.
  const auto password_offset = builder.CreateString(password);
  const auto key_offset = builder.CreateString(key);
  const auto nonce_offset = builder.CreateString(clientNonce);
  const auto username_offset = builder.CreateString(username);
  return schema::CreateAuthenticateRequest(builder, username_offset, nonce_offset, key_offset, password_offset,
                                           numberA)
      .Union();
}

flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::SUBSCRIBE>, flatbuffers::FlatBufferBuilder& builder,
                                    const VersionTriple& version) {
  // The wire struct holds signed members; each keeps its 32 bits unchanged.
  const schema::Version wire(static_cast<std::int32_t>(version.major_), static_cast<std::int32_t>(version.minor_),
                             static_cast<std::int32_t>(version.build_));
  // FlatBuffers stores the Version struct inline in the table, so the local only has to last
  // through this call.
  return schema::CreateSubscribeRequest(builder, &wire).Union();
}

}  // namespace tavorin::client
