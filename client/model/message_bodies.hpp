#pragma once
// The message-body map: which root table each received message type carries, and the verification of a
// body chosen by its type. The rows are not kept here but derived from the tables the dispatcher decodes
// from (client/connection/replies.def for the replies, client/notifications/notifications.def for the
// pushed messages), so a reply or a pushed message cannot lose its body table without the dispatcher
// losing its decoder too. Stateless; any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/requests/operations.hpp"

namespace tavorin::client {

enum class BodyKind { kPlain, kFrame };

struct MessageBodyRow {
  std::uint16_t type;
  std::string_view message;  // the MessageType or PushedMessageType enumerator
  std::string_view table;
  BodyKind kind;
};

namespace message_bodies_detail {

// The one request row whose reply completes `response`. A reply row that names a response of no
// request, or of several, does not compile (the throw stops the constant evaluation).
constexpr const OperationInfo& ReplyOf(std::string_view response) {
  std::size_t found = kOperations.size();
  for (std::size_t i = 0; i < kOperations.size(); ++i) {
    if (kOperations[i].response != response) continue;
    if (found != kOperations.size()) throw "a reply row names a response that several requests share";
    found = i;
  }
  if (found == kOperations.size()) throw "a reply row names a response that no request has";
  return kOperations[found];
}

}  // namespace message_bodies_detail

// The replies first, in the order of their table, then the pushed messages in theirs.
inline constexpr std::array kMessageBodies = {
#define TAVORIN_REPLY(Response, Table, ...)                                                  \
  MessageBodyRow{static_cast<std::uint16_t>(message_bodies_detail::ReplyOf(#Response).type), \
                 message_bodies_detail::ReplyOf(#Response).request, #Table, BodyKind::kPlain},
#define TAVORIN_REPLY_TABLE(Response, Table) TAVORIN_REPLY(Response, Table)
#define TAVORIN_REPLY_STATE(Response, Table) TAVORIN_REPLY(Response, Table)
#include "client/connection/replies.def"
#define TAVORIN_NOTIFICATION(Name, Type, Value, Table, ...) MessageBodyRow{Value, #Type, #Table, BodyKind::kPlain},
#define TAVORIN_NOTIFICATION_FRAME(Name, Type, Value, Table, ...) \
  MessageBodyRow{Value, #Type, #Table, BodyKind::kFrame},
#define TAVORIN_NOTIFICATION_BARE(Name, Type, Value, OnError)
#include "client/notifications/notifications.def"
};

// One root table per message type: a reply and a pushed message of the same type, or two rows of one
// table, would leave the verifier to guess.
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
