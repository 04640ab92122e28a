#pragma once
// The 68 response classes of the media service, one per row of operations.def, over the common
// base MediaResponse (client, local address, latency, error text). Plain values: each hand-off copies
// them; nothing in them is shared between threads except the client's reference count.
#include "onvif/operation_table.hpp"
#include "onvif/schema/media_values.hpp"

namespace onvif::media {

// Base of the 68 responses: client, local address, latency and error text (empty on success).
class MediaResponse : public ServiceResponse {
 public:
  using ServiceResponse::ServiceResponse;
};

// The data member of each payload shape, in the field form of operation_table.hpp: nothing, one
// optional value, or a list.
#define ONVIF_MEDIA_FIELDS_NONE() ()
#define ONVIF_MEDIA_FIELDS_ONE(Type, member, Child) ((ONE, Type, member))
#define ONVIF_MEDIA_FIELDS_LIST(Type, member, Child) ((MANY, Type, member))
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) \
  ONVIF_RESPONSE_CLASS(Operation##Response, MediaResponse, ONVIF_MEDIA_FIELDS_##Payload(__VA_ARGS__))
#include "onvif/media/operations.def"
#undef ONVIF_MEDIA_FIELDS_NONE
#undef ONVIF_MEDIA_FIELDS_ONE
#undef ONVIF_MEDIA_FIELDS_LIST

}  // namespace onvif::media
