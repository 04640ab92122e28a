// The operations without data that take one profile token (delete, remove, multicast, synchronization point).
#include "onvif/media/media_unit.hpp"

#undef ONVIF_MEDIA_IN_UNIT_NONE_TOKEN
#define ONVIF_MEDIA_IN_UNIT_NONE_TOKEN(...) ONVIF_MEDIA_UNIT_KEEP
#include "onvif/media/media_unit.inc"
