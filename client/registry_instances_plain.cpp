// Registry instances of the response structs that carry only their Error.
#include "client/registry_impl.hpp"

#define TAVORIN_PLAIN_RESPONSE(R) TAVORIN_INSTANTIATE_REGISTRY(tavorin::client::R)
#include "client/response_structs.def"
