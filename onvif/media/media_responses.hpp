#pragma once
// The 68 response classes of the media service, one per row of operations.def, over the common
// base MediaResponse (client, local address, latency, error text). Plain values, any thread (see
// media_response.hpp).
#include "onvif/media/media_response.hpp"
#include "onvif/schema/media_values.hpp"

namespace onvif::media {

#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) \
  ONVIF_MEDIA_RESPONSE_CLASS(Operation, Payload __VA_OPT__(, ) __VA_ARGS__)
#include "onvif/media/operations.def"

}  // namespace onvif::media
