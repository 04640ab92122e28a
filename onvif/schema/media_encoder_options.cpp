/*
 * Applies ONVIF_SCHEMA_DEFINE to each of the seven video encoder option values declared in
 * media_video.hpp.
 */
#include "onvif/schema/media_video.hpp"

namespace onvif {

ONVIF_SCHEMA_DEFINE(JpegOptions)
ONVIF_SCHEMA_DEFINE(JpegOptions2)
ONVIF_SCHEMA_DEFINE(Mpeg4Options)
ONVIF_SCHEMA_DEFINE(Mpeg4Options2)
ONVIF_SCHEMA_DEFINE(H264Options)
ONVIF_SCHEMA_DEFINE(H264Options2)
ONVIF_SCHEMA_DEFINE(VideoEncoderConfigurationOptions)

}  // namespace onvif
