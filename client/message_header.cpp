/*
 * Writes and reads the fixed frame header byte by byte in little-endian order, whatever the host's
 * byte order: length at offset 0, flags at 4, type at 8, sequence at 10.
 */
#include "client/message_header.hpp"

namespace tavorin::client {
namespace {

template <class T>
void Put(std::uint8_t* out, T value) {
  // Least significant byte first: a 16-bit 0x1234 becomes 0x34 then 0x12.
  for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <class T>
T Get(const std::uint8_t* in) {
  T value = 0;
  // The inner cast widens each byte before the shift; the outer cast narrows the promoted int back
  // to T when T is 16-bit.
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(in[i]) << (8 * i));
  return value;
}

}  // namespace

std::array<std::uint8_t, MessageHeader::kSize> MessageHeader::Serialize() const {
  std::array<std::uint8_t, kSize> out{};
  Put(out.data(), length);
  Put(out.data() + 4, flags);
  Put(out.data() + 8, type);
  Put(out.data() + 10, sequence);
  return out;
}

// No size check: `bytes` must hold every byte up to offset 11.
MessageHeader MessageHeader::Parse(const std::uint8_t* bytes) {
  MessageHeader header;
  header.length = Get<std::uint32_t>(bytes);
  header.flags = Get<std::uint32_t>(bytes + 4);
  header.type = Get<std::uint16_t>(bytes + 8);
  header.sequence = Get<std::uint16_t>(bytes + 10);
  return header;
}

}  // namespace tavorin::client
