#pragma once
// The common base of the media responses and ONVIF_MEDIA_RESPONSE_CLASS, which writes the response
// class of one row of operations.def. media_responses.hpp defines all 68; a media unit defines only
// those of its own rows, so that it needs the schema values of its own payloads only.
// Plain values: each hand-off moves them; nothing in them is shared between threads except the
// client's reference count.
#include "onvif/operation_table.hpp"

namespace onvif::media {

// Base of the 68 responses: client, local address, latency and error text (empty on success).
class MediaResponse : public ServiceResponse {
 public:
  using ServiceResponse::ServiceResponse;
};

}  // namespace onvif::media

// The data member of each payload shape, in the field form of operation_table.hpp: nothing, one
// optional value, or a list.
#define ONVIF_MEDIA_FIELDS_NONE() ()
#define ONVIF_MEDIA_FIELDS_ONE(Type, member, Child) ((ONE, Type, member))
#define ONVIF_MEDIA_FIELDS_LIST(Type, member, Child) ((MANY, Type, member))
// The response class of a row, in namespace onvif::media.
#define ONVIF_MEDIA_RESPONSE_CLASS(Operation, Payload, ...) \
  ONVIF_RESPONSE_CLASS(Operation##Response, MediaResponse, ONVIF_MEDIA_FIELDS_##Payload(__VA_ARGS__))
