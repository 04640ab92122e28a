// Registry instances, unit 2 of kRegistryUnits (see registry_impl.hpp).
#include "client/connection/registry_impl.hpp"

static_assert(2 < tavorin::client::kRegistryUnits);
#define TAVORIN_PLAIN_RESPONSE(R) TAVORIN_INSTANTIATE_REGISTRY(R, 2)
#define TAVORIN_PAYLOAD_RESPONSE(R) TAVORIN_INSTANTIATE_REGISTRY(R, 2)
#include "client/model/response_structs.def"
