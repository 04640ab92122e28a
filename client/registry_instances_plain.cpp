// Registry instances of the response structs that carry only their Error.
#include "client/registry_impl.hpp"

#define TAVORIN_INSTANCE_NONE(R) TAVORIN_INSTANTIATE_REGISTRY(tavorin::client::R)
#define TAVORIN_INSTANCE_ONE(R, ...)
#define TAVORIN_INSTANCE_TWO(R, ...)
#define TAVORIN_INSTANCE_STATE(R)
#define TAVORIN_INSTANCE_SHARED(R)
#define TAVORIN_OPERATION(Index, Operation, Response, Request, Type, Timeout, HasBody, CancelRank, Kind, ...) \
  TAVORIN_INSTANCE_##Kind(Response)
#include "client/operations.def"
