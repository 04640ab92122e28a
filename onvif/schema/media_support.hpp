#pragma once
// The shared schema values that the media values hold: enumerations, ranges, rectangles and
// rotation, multicast, audio codec options, analytics, PTZ, transport, imaging and capability values.
#include "onvif/schema/capability_values.hpp"
#include "onvif/schema/enums.hpp"
#include "onvif/schema/imaging_values.hpp"
#include "onvif/schema/network_values.hpp"
#include "onvif/schema/ptz_values.hpp"
#include "onvif/schema/xml_element_value.hpp"
