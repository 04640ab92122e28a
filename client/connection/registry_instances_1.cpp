// Registry instances, unit 1 of kRegistryUnits (see registry_impl.hpp).
#include "client/connection/registry_impl.hpp"

static_assert(1 < tavorin::client::kRegistryUnits);
#define TAVORIN_PLAIN_RESPONSE(R) TAVORIN_INSTANTIATE_REGISTRY(R, 1)
#define TAVORIN_PAYLOAD_RESPONSE(R) TAVORIN_INSTANTIATE_REGISTRY(R, 1)
#include "client/model/response_structs.def"
