#pragma once
// The schema values of the device operations' arguments and replies.
#include "onvif/schema/capability_values.hpp"
#include "onvif/schema/date_time.hpp"
#include "onvif/schema/device_service_values.hpp"
#include "onvif/schema/device_values.hpp"
#include "onvif/schema/duration.hpp"
#include "onvif/schema/enums.hpp"
#include "onvif/schema/network_values.hpp"
