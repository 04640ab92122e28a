#pragma once
// The message-body map (client/model/message_bodies.def) as values: which root table each received message
// type carries, and the verification of a body chosen by its type. Stateless; any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavorin::client {

enum class BodyKind { kPlain, kFrame };

struct MessageBodyRow {
  std::uint16_t type;
  std::string_view message;
  std::string_view table;
  BodyKind kind;
};

inline constexpr std::array kMessageBodies = {
#define TAVORIN_MESSAGE_BODY_KIND_PLAIN BodyKind::kPlain
#define TAVORIN_MESSAGE_BODY_KIND_FRAME BodyKind::kFrame
#define TAVORIN_MESSAGE_BODY(Type, Message, Table, Kind) \
  MessageBodyRow{Type, #Message, #Table, TAVORIN_MESSAGE_BODY_KIND_##Kind},
#include "client/model/message_bodies.def"
#undef TAVORIN_MESSAGE_BODY_KIND_PLAIN
#undef TAVORIN_MESSAGE_BODY_KIND_FRAME
};

// One root table per message type: a second row for a type is a mistake in the table.
constexpr bool MessageTypesUnique() {
  for (std::size_t i = 0; i < kMessageBodies.size(); ++i) {
    for (std::size_t j = i + 1; j < kMessageBodies.size(); ++j) {
      if (kMessageBodies[i].type == kMessageBodies[j].type) return false;
    }
  }
  return true;
}
static_assert(MessageTypesUnique(), "a message type has two body tables");

enum class BodyCheck {
  kUnknownType,  // the map has no body table for this type
  kSound,        // the body verifies as the type's root table
  kUnsound,      // it does not
};

// Verifies `body` (exactly the body's bytes, 8-byte aligned) as the root table of message `type`; for a
// media frame, the length word and the header buffer it announces (the frame data is not looked at).
// A frame's header starts 4 bytes into the body: a reader copies it to 8-byte aligned memory first.
BodyCheck VerifyMessageBody(std::uint16_t type, const std::uint8_t* body, std::size_t size);

}  // namespace tavorin::client
