// The list queries by token (compatible configurations, video source modes).
#include "onvif/media/media_unit.hpp"
#include "onvif/schema/media_values.hpp"

#undef ONVIF_MEDIA_IN_UNIT_LIST_TOKEN
#define ONVIF_MEDIA_IN_UNIT_LIST_TOKEN(...) ONVIF_MEDIA_UNIT_KEEP
#include "onvif/media/media_unit.inc"
