#pragma once
// The values that carry the whole server state: the replies to GETSTATE and SUBSCRIBE and the two
// states on their own (StateSnapshot, ServerState). Plain values with no shared parts: copies are
// independent, any thread may use its own copy. The member list is client/model/server_state.def.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/model/elements.hpp"
#include "client/model/error.hpp"
#include "utility/version_triple.hpp"

namespace flatbuffers {
class FlatBufferBuilder;
}  // namespace flatbuffers

namespace tavorin::client {

#define TAVORIN_STATE_DECLARE(type, name) type name{};
#define TAVORIN_STATE_PARAMETER(type, name) const type &name,
#define TAVORIN_STATE_LAST_PARAMETER(type, name) const type& name

// The member-wise constructors are defined in server_state.cpp: their member initialisers copy every
// list type of the state, which every includer would otherwise instantiate.

// Members 2 to 22 and the position of GETSTATERESPONSE.
struct StateSnapshot {
  StateSnapshot() = default;
  StateSnapshot(
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_PARAMETER
#include "client/model/server_state.def"
      const std::optional<LatLong>& location);

#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_DECLARE
#include "client/model/server_state.def"
  std::optional<LatLong> location;
};

// Members 2 to 78 of SUBSCRIBERESPONSE; every number 0 by default, byteValue1 and byteValue2 included.
struct ServerState {
  ServerState() = default;
  ServerState(
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_PARAMETER
#define TAVORIN_STATE_MEMBER TAVORIN_STATE_PARAMETER
#define TAVORIN_STATE_LAST TAVORIN_STATE_LAST_PARAMETER
#include "client/model/server_state.def"
  );

  // Writes the whole state as the body of a SUBSCRIBE reply: clears `fbb`, builds one SubscribeResponse
  // table and finishes the buffer with it as root (no identifier, no size prefix).
  void BuildSubscribeResponse(flatbuffers::FlatBufferBuilder& fbb) const;

#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_DECLARE
#define TAVORIN_STATE_MEMBER TAVORIN_STATE_DECLARE
#include "client/model/server_state.def"
};

struct GETSTATERESPONSE {
  static constexpr std::string_view kName = "GETSTATERESPONSE";
  GETSTATERESPONSE() = default;
  explicit GETSTATERESPONSE(const Error& error) : error(error) {}
  GETSTATERESPONSE(
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_PARAMETER
#include "client/model/server_state.def"
      const std::optional<LatLong>& location);

  Error error;
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_DECLARE
#include "client/model/server_state.def"
  std::optional<LatLong> location;
};

struct SUBSCRIBERESPONSE {
  static constexpr std::string_view kName = "SUBSCRIBERESPONSE";
  // Only for the dispatcher, which fills every member from the reply.
  SUBSCRIBERESPONSE() = default;
  explicit SUBSCRIBERESPONSE(const Error& error) : error(error), byteValue1(2), byteValue2(2) {}
  SUBSCRIBERESPONSE(
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_PARAMETER
#define TAVORIN_STATE_MEMBER TAVORIN_STATE_PARAMETER
#define TAVORIN_STATE_LAST TAVORIN_STATE_LAST_PARAMETER
#include "client/model/server_state.def"
  );

  Error error;
#define TAVORIN_SNAPSHOT_MEMBER TAVORIN_STATE_DECLARE
#define TAVORIN_STATE_MEMBER TAVORIN_STATE_DECLARE
#include "client/model/server_state.def"
};

#undef TAVORIN_STATE_DECLARE
#undef TAVORIN_STATE_PARAMETER
#undef TAVORIN_STATE_LAST_PARAMETER

}  // namespace tavorin::client
