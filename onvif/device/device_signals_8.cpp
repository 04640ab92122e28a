// The operation signals and entry points of part 8 of the device operation table, instantiated
// and defined once here.
#include "onvif/device/device_unit.hpp"

#define ONVIF_DEVICE_PART 8
#include "onvif/device/device_unit.inc"
