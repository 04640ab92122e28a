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
  switch (type) {
#define TAVORIN_MESSAGE_BODY_VERIFY_PLAIN VerifyPlain
#define TAVORIN_MESSAGE_BODY_VERIFY_FRAME VerifyFrame
#define TAVORIN_MESSAGE_BODY(Type, Message, Table, Kind)                                       \
  case Type:                                                                                   \
    return TAVORIN_MESSAGE_BODY_VERIFY_##Kind<schema::Table>(body, size) ? BodyCheck::kSound \
                                                                         : BodyCheck::kUnsound;
#include "client/model/message_bodies.def"
#undef TAVORIN_MESSAGE_BODY_VERIFY_PLAIN
#undef TAVORIN_MESSAGE_BODY_VERIFY_FRAME
    default:
      return BodyCheck::kUnknownType;
  }
}

}  // namespace tavorin::client
