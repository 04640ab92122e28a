// The nine operations that add a configuration to a profile.
#include "onvif/media/media_unit.hpp"

#undef ONVIF_MEDIA_IN_UNIT_NONE_BINDING
#define ONVIF_MEDIA_IN_UNIT_NONE_BINDING(...) ONVIF_MEDIA_UNIT_KEEP
#include "onvif/media/media_unit.inc"
