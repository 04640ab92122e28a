// Registry instances of the response structs that carry a payload.
#include "client/registry_impl.hpp"

#define TAVORIN_PAYLOAD_RESPONSE(R) TAVORIN_INSTANTIATE_REGISTRY(tavorin::client::R)
#include "client/response_structs.def"
