// The dispatcher's reply rows, unit 5 of kReplyUnits (see dispatch_rows.hpp).
#include "client/connection/dispatch_replies.hpp"

static_assert(5 < tavorin::client::kReplyUnits);
#define TAVORIN_OPERATION(Operation, Response, Request, Type, ...) TAVORIN_INSTANTIATE_REPLY_ROW(Type, 5)
#include "client/requests/operations.def"
