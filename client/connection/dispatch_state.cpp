// The readers of the two server-state replies (see ReadStateReply in dispatch_replies.hpp), apart from
// the reply rows so that neither unit carries both the state's maps and the rest of the replies.
#include "client/model/records_state.hpp"

namespace tavorin::client::dispatch_detail {

const char* ReadStateReply(const schema::GetStateResponse& table, GETSTATERESPONSE& out) {
  return ReadTable<GetStateResponseMap<GETSTATERESPONSE>>(table, out);
}

const char* ReadStateReply(const schema::SubscribeResponse& table, SUBSCRIBERESPONSE& out) {
  return ReadTable<SubscribeResponseMap<SUBSCRIBERESPONSE>>(table, out);
}

}  // namespace tavorin::client::dispatch_detail
