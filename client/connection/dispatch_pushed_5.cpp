// The dispatcher's pushed-message rows, unit 5 of kPushedUnits (see dispatch_rows.hpp).
#include "client/connection/dispatch_pushed.hpp"

static_assert(5 < tavorin::client::kPushedUnits);
#define TAVORIN_NOTIFICATION(Name, Type, Value, ...) TAVORIN_INSTANTIATE_PUSHED_ROW(Value, 5)
#include "client/notifications/notifications.def"
