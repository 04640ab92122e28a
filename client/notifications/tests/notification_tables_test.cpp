// A compile-time check, kept apart from the notification tests so that they need not include the
// message-body map (it brings every generated schema header).
#include <cstdint>
#include <string_view>

#include "client/model/message_bodies.hpp"

namespace tavorin::client {
namespace {

// Each notification reads the root table that the message-body map gives its message type.
constexpr std::string_view BodyTable(std::uint16_t type) {
  for (const auto& row : kMessageBodies) {
    if (row.type == type) return row.table;
  }
  return {};
}
#define TAVORIN_NOTIFICATION(Name, Type, Value, Table, ...) \
  static_assert(BodyTable(Value) == #Table, #Name " reads another table than the message carries");
#define TAVORIN_NOTIFICATION_BARE(Name, Type, Value, OnError)
#include "client/notifications/notifications.def"

}  // namespace
}  // namespace tavorin::client
