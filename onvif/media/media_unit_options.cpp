// The option queries.
#include "onvif/media/media_unit.hpp"
#include "onvif/schema/media_values.hpp"

#undef ONVIF_MEDIA_IN_UNIT_ONE_OPTIONS
// Keeps the rows that return one value and take optional tokens.
#define ONVIF_MEDIA_IN_UNIT_ONE_OPTIONS(...) ONVIF_MEDIA_UNIT_KEEP
#include "onvif/media/media_unit.inc"
