// The configuration lists (list queries without arguments).
#include "onvif/media/media_unit.hpp"
#include "onvif/schema/media_values.hpp"

#undef ONVIF_MEDIA_LISTS_CONFIGURATIONS
#define ONVIF_MEDIA_LISTS_CONFIGURATIONS ONVIF_MEDIA_UNIT_KEEP
#include "onvif/media/media_unit.inc"
