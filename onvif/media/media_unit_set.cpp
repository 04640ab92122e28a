// The seven configuration setters.
#include "onvif/media/media_unit.hpp"
#include "onvif/schema/media_values.hpp"

#undef ONVIF_MEDIA_IN_UNIT_NONE_SETTER
// Keeps the rows that write a configuration element and return no payload.
#define ONVIF_MEDIA_IN_UNIT_NONE_SETTER(...) ONVIF_MEDIA_UNIT_KEEP
#include "onvif/media/media_unit.inc"
