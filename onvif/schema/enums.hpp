#pragma once
// The schema enumerations with their readers (onvif::Get<Name>) and writers (onvif::ToString),
// generated from onvif/schema/enums.def. Pure functions; safe on any thread.
#include "onvif/schema/enum_table.hpp"

namespace onvif {

#define ONVIF_ENUM ONVIF_ENUM_DECLARE
#include "onvif/schema/enums.def"
#undef ONVIF_ENUM

}  // namespace onvif
