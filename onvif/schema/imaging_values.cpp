/*
 * Applies ONVIF_SCHEMA_DEFINE once to each of the seventeen imaging value types declared in
 * imaging_values.hpp, covering the first-version types, the second-version types and both settings
 * aggregates.
 */
#include "onvif/schema/imaging_values.hpp"

namespace onvif {

ONVIF_SCHEMA_DEFINE(BacklightCompensation20)
ONVIF_SCHEMA_DEFINE(WideDynamicRange20)
ONVIF_SCHEMA_DEFINE(ImageStabilization)
ONVIF_SCHEMA_DEFINE(ToneCompensation)
ONVIF_SCHEMA_DEFINE(Defogging)
ONVIF_SCHEMA_DEFINE(Exposure20)
ONVIF_SCHEMA_DEFINE(FocusConfiguration20)
ONVIF_SCHEMA_DEFINE(WhiteBalance20)
ONVIF_SCHEMA_DEFINE(NoiseReduction)
ONVIF_SCHEMA_DEFINE(IrCutFilterAutoAdjustment)
ONVIF_SCHEMA_DEFINE(BacklightCompensation)
ONVIF_SCHEMA_DEFINE(WideDynamicRange)
ONVIF_SCHEMA_DEFINE(Exposure)
ONVIF_SCHEMA_DEFINE(FocusConfiguration)
ONVIF_SCHEMA_DEFINE(WhiteBalance)
ONVIF_SCHEMA_DEFINE(ImagingSettings20)
ONVIF_SCHEMA_DEFINE(ImagingSettings)

}  // namespace onvif
