// The dispatcher's reply rows, unit 3 of kReplyUnits (see dispatch_rows.hpp).
#include "client/connection/dispatch_replies.hpp"

static_assert(3 < tavorin::client::kReplyUnits);
#define TAVORIN_OPERATION(Operation, Response, Request, Type, ...) TAVORIN_INSTANTIATE_REPLY_ROW(Type, 3)
#include "client/requests/operations.def"
