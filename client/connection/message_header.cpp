/*
 * Converts the 12-byte frame header to and from its little-endian wire form: length at byte 0,
 * flags at 4, type at 8 and sequence at 10.
 */
#include "client/connection/message_header.hpp"

#include <boost/endian/conversion.hpp>

namespace tavorin::client {

namespace endian = boost::endian;

std::array<std::uint8_t, MessageHeader::kSize> MessageHeader::Serialize() const {
  std::array<std::uint8_t, kSize> out{};
  endian::store_little_u32(out.data(), length);
  endian::store_little_u32(out.data() + 4, flags);
  endian::store_little_u16(out.data() + 8, type);
  endian::store_little_u16(out.data() + 10, sequence);
  return out;
}

// Reads exactly kSize bytes with no length check, so the caller must supply at least 12.
MessageHeader MessageHeader::Parse(const std::uint8_t* bytes) {
  MessageHeader header;
  header.length = endian::load_little_u32(bytes);
  header.flags = endian::load_little_u32(bytes + 4);
  header.type = endian::load_little_u16(bytes + 8);
  header.sequence = endian::load_little_u16(bytes + 10);
  return header;
}

}  // namespace tavorin::client
