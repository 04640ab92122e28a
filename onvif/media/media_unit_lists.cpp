// The list queries without arguments.
#include "onvif/media/media_unit.hpp"
#include "onvif/schema/media_values.hpp"

#undef ONVIF_MEDIA_IN_UNIT_LIST_NOARGS
#define ONVIF_MEDIA_IN_UNIT_LIST_NOARGS ONVIF_MEDIA_UNIT_KEEP
#include "onvif/media/media_unit.inc"
