/*
 * Instantiates ONVIF_SCHEMA_DEFINE for the video source and video encoder configuration values
 * that media_video.hpp declares with ONVIF_SCHEMA_VALUE.
 */
#include "onvif/schema/media_video.hpp"

namespace onvif {

ONVIF_SCHEMA_DEFINE(VideoSourceConfiguration)
ONVIF_SCHEMA_DEFINE(VideoSourceConfigurationOptions)
ONVIF_SCHEMA_DEFINE(VideoSource)
ONVIF_SCHEMA_DEFINE(VideoRateControl)
ONVIF_SCHEMA_DEFINE(Mpeg4Configuration)
ONVIF_SCHEMA_DEFINE(H264Configuration)
ONVIF_SCHEMA_DEFINE(VideoEncoderConfiguration)

}  // namespace onvif
