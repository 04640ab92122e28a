// The state builder: the whole native server state as the body of a SUBSCRIBE reply.
#include "client/model/server_state.hpp"

#include "client/model/records_state.hpp"

namespace tavorin::client {

void ServerState::BuildSubscribeResponse(flatbuffers::FlatBufferBuilder& fbb) const {
  fbb.Clear();
  fbb.Finish(BuildTable<SubscribeResponseMap<ServerState>>(fbb, *this));
}

}  // namespace tavorin::client
