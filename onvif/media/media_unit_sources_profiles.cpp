// The source and profile lists, profile creation, the service capabilities and the stream URI.
#include "onvif/media/media_unit.hpp"
#include "onvif/schema/media_values.hpp"

#undef ONVIF_MEDIA_LISTS_SOURCES_PROFILES
#define ONVIF_MEDIA_LISTS_SOURCES_PROFILES ONVIF_MEDIA_UNIT_KEEP
#undef ONVIF_MEDIA_IN_UNIT_ONE_CREATE
#define ONVIF_MEDIA_IN_UNIT_ONE_CREATE(...) ONVIF_MEDIA_UNIT_KEEP
#undef ONVIF_MEDIA_IN_UNIT_ONE_NOARGS
#define ONVIF_MEDIA_IN_UNIT_ONE_NOARGS(...) ONVIF_MEDIA_UNIT_KEEP
#undef ONVIF_MEDIA_IN_UNIT_ONE_STREAM
#define ONVIF_MEDIA_IN_UNIT_ONE_STREAM(...) ONVIF_MEDIA_UNIT_KEEP
#include "onvif/media/media_unit.inc"
