/*
 * Checks a message body against the schema table its type stands for, telling a sound body from an
 * unsound one and from a type that has no listed table.
 */
#include "client/message_bodies.hpp"

#include "client/verify_body.hpp"
#include "displays_generated.h"
#include "events_generated.h"
#include "layouts_generated.h"
#include "logs_generated.h"
#include "notices_generated.h"
#include "objects_generated.h"
#include "responses_generated.h"
#include "settings_generated.h"
#include "users_generated.h"

namespace tavorin::client {

BodyCheck VerifyMessageBody(std::uint16_t type, const std::uint8_t* body, std::size_t size) {
  switch (type) {
// Each row expands to one case, and the type's value picks the table whose verifier runs over
// exactly `size` bytes.
#define TAVORIN_MESSAGE_BODY(Type, Message, Table) \
  case Type:                                       \
    return VerifyBody<schema::Table>(body, size) ? BodyCheck::kSound : BodyCheck::kUnsound;
#include "client/message_bodies.def"
    // No verification is attempted for an unlisted type.
    default:
      return BodyCheck::kUnknownType;
  }
}

}  // namespace tavorin::client
