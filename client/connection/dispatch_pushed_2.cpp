// The dispatcher's pushed-message rows, unit 2 of kPushedUnits (see dispatch_rows.hpp).
#include "client/connection/dispatch_pushed.hpp"

static_assert(2 < tavorin::client::kPushedUnits);
#define TAVORIN_NOTIFICATION(Name, Type, Value, ...) TAVORIN_INSTANTIATE_PUSHED_ROW(Value, 2)
#include "client/notifications/notifications.def"
