#pragma once
// The 12-byte frame header of the server protocol: body length, flags, message type, sequence number,
// each little-endian, nothing between them.
#include <array>
#include <cstddef>
#include <cstdint>

namespace tavorin::client {

struct MessageHeader {
  static constexpr std::size_t kSize = 12;
  static constexpr std::uint32_t kFlagError = 1u << 0;
  static constexpr std::uint32_t kFlagCompressed = 1u << 1;

  MessageHeader() = default;
  MessageHeader(std::uint32_t length, bool error, bool compressed, std::uint16_t type, std::uint16_t sequence)
      : length(length),
        flags((static_cast<std::uint32_t>(compressed) << 1) | static_cast<std::uint32_t>(error)),
        type(type),
        sequence(sequence) {}

  std::uint16_t Type() const { return type; }
  bool IsError() const { return (flags & kFlagError) != 0; }
  bool IsCompressed() const { return ((flags >> 1) & 1u) != 0; }

  // Wire form, little-endian whatever the host order.
  std::array<std::uint8_t, kSize> Serialize() const;
  static MessageHeader Parse(const std::uint8_t* bytes);

  bool operator==(const MessageHeader&) const = default;

  std::uint32_t length = 0;
  std::uint32_t flags = 0;
  std::uint16_t type = 0;
  std::uint16_t sequence = 0;
};

}  // namespace tavorin::client
