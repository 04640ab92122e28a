// The queries of one value by token.
#include "onvif/media/media_unit.hpp"
#include "onvif/schema/media_values.hpp"

#undef ONVIF_MEDIA_IN_UNIT_ONE_TOKEN
#define ONVIF_MEDIA_IN_UNIT_ONE_TOKEN(...) ONVIF_MEDIA_UNIT_KEEP
#include "onvif/media/media_unit.inc"
