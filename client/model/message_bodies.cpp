#include "client/model/message_bodies.hpp"

#include "client/model/verify_body.hpp"
#include "displays_generated.h"
#include "events_generated.h"
#include "frames_generated.h"
#include "items_generated.h"
#include "layouts_generated.h"
#include "logs_generated.h"
#include "notices_generated.h"
#include "objects_generated.h"
#include "responses_generated.h"
#include "settings_generated.h"
#include "state_generated.h"
#include "users_generated.h"

namespace tavorin::client {
namespace {

template <class Table>
bool VerifyPlain(const std::uint8_t* body, std::size_t size) {
  return VerifyBody<Table>(body, size);
}

// The header buffer is verified over exactly its N bytes; the verifier checks alignment relative to the
// buffer's start, which is what the header's writer aligned to.
template <class Table>
bool VerifyFrame(const std::uint8_t* body, std::size_t size) {
  if (body == nullptr || size < 4) return false;
  const std::uint32_t header_size = flatbuffers::ReadScalar<std::uint32_t>(body);
  if (header_size > size - 4) return false;
  return VerifyBody<Table>(body + 4, header_size);
}

}  // namespace

BodyCheck VerifyMessageBody(std::uint16_t type, const std::uint8_t* body, std::size_t size) {
  const auto check = [&](bool (*verify)(const std::uint8_t*, std::size_t)) {
    return verify(body, size) ? BodyCheck::kSound : BodyCheck::kUnsound;
  };
  // The cases come from the same rows as kMessageBodies; a type with two rows is a duplicate case.
  switch (type) {
#define TAVORIN_REPLY(Response, Table, ...)                                        \
  case static_cast<std::uint16_t>(message_bodies_detail::ReplyOf(#Response).type): \
    return check(&VerifyPlain<schema::Table>);
#define TAVORIN_REPLY_TABLE(Response, Table) TAVORIN_REPLY(Response, Table)
#define TAVORIN_REPLY_STATE(Response, Table) TAVORIN_REPLY(Response, Table)
#include "client/connection/replies.def"
#define TAVORIN_NOTIFICATION(Name, Type, Value, Table, ...) \
  case Value:                                               \
    return check(&VerifyPlain<schema::Table>);
#define TAVORIN_NOTIFICATION_FRAME(Name, Type, Value, Table, ...) \
  case Value:                                                     \
    return check(&VerifyFrame<schema::Table>);
#define TAVORIN_NOTIFICATION_BARE(Name, Type, Value, OnError)
#include "client/notifications/notifications.def"
    default:
      return BodyCheck::kUnknownType;
  }
}

}  // namespace tavorin::client
