// The dispatcher's pushed-message rows, unit 4 of kPushedUnits (see dispatch_rows.hpp).
#include "client/connection/dispatch_pushed.hpp"

static_assert(4 < tavorin::client::kPushedUnits);
#define TAVORIN_NOTIFICATION(Name, Type, Value, ...) TAVORIN_INSTANTIATE_PUSHED_ROW(Value, 4)
#include "client/notifications/notifications.def"
