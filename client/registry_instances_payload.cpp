// Registry instances of the response structs that carry a payload.
#include "client/registry_impl.hpp"

#define TAVORIN_INSTANCE_NONE(R)
#define TAVORIN_INSTANCE_ONE(R, ...) TAVORIN_INSTANTIATE_REGISTRY(tavorin::client::R)
#define TAVORIN_INSTANCE_TWO(R, ...) TAVORIN_INSTANTIATE_REGISTRY(tavorin::client::R)
#define TAVORIN_INSTANCE_STATE(R) TAVORIN_INSTANTIATE_REGISTRY(tavorin::client::R)
#define TAVORIN_INSTANCE_SHARED(R)
#define TAVORIN_OPERATION(Index, Operation, Response, Request, Type, Timeout, HasBody, CancelRank, Kind, ...) \
  TAVORIN_INSTANCE_##Kind(Response)
#include "client/operations.def"
