// The state builder (the whole native server state as the body of a SUBSCRIBE reply) and the
// member-wise constructors of the state values.
#include "client/model/server_state.hpp"

#include "client/model/records_state.hpp"

namespace tavorin::client {

// Each parameter macro emits one const reference parameter with a trailing comma, and each INIT
// macro emits a member initializer name(name) with one. The LAST variants omit the comma so the
// list can close on the final member. In name(name) the outer name is the member and the inner one
// the parameter.
#define TAVORIN_STATE_PARAMETER(type, name) const type &name,
#define TAVORIN_STATE_LAST_PARAMETER(type, name) const type& name
#define TAVORIN_STATE_INIT(type, name) name(name),
#define TAVORIN_STATE_LAST_INIT(type, name) name(name)

// Snapshot members from server_state.def each end in a comma, so location is written by hand as
// the closing parameter and initializer.
StateSnapshot::StateSnapshot(
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_PARAMETER
#include "client/model/server_state.def"
    const std::optional<LatLong>& location)
    :
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_INIT
#include "client/model/server_state.def"
      location(location) {
}

ServerState::ServerState(
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_PARAMETER
#define TAVORIN_STATE_MEMBER TAVORIN_STATE_PARAMETER
#define TAVORIN_STATE_LAST TAVORIN_STATE_LAST_PARAMETER
#include "client/model/server_state.def"
    )
    :
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_INIT
#define TAVORIN_STATE_MEMBER TAVORIN_STATE_INIT
#define TAVORIN_STATE_LAST TAVORIN_STATE_LAST_INIT
#include "client/model/server_state.def"
{
}

GETSTATERESPONSE::GETSTATERESPONSE(
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_PARAMETER
#include "client/model/server_state.def"
    const std::optional<LatLong>& location)
    :
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_INIT
#include "client/model/server_state.def"
      location(location) {
}

// error() is value-initialized first, matching the Error-first layout, and every state member is
// then initialized from its parameter.
SUBSCRIBERESPONSE::SUBSCRIBERESPONSE(
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_PARAMETER
#define TAVORIN_STATE_MEMBER TAVORIN_STATE_PARAMETER
#define TAVORIN_STATE_LAST TAVORIN_STATE_LAST_PARAMETER
#include "client/model/server_state.def"
    )
    : error(),
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_INIT
#define TAVORIN_STATE_MEMBER TAVORIN_STATE_INIT
#define TAVORIN_STATE_LAST TAVORIN_STATE_LAST_INIT
#include "client/model/server_state.def"
{
}

#undef TAVORIN_STATE_PARAMETER
#undef TAVORIN_STATE_LAST_PARAMETER
#undef TAVORIN_STATE_INIT
#undef TAVORIN_STATE_LAST_INIT

void ServerState::BuildSubscribeResponse(flatbuffers::FlatBufferBuilder& fbb) const {
  // Clear drops whatever the reused builder held before, so the finished buffer carries only this
  // reply.
  fbb.Clear();
  fbb.Finish(BuildTable<SubscribeResponseMap<ServerState>>(fbb, *this));
}

}  // namespace tavorin::client
