/*
 * Applies ONVIF_SCHEMA_DEFINE to each of the seven values declared in media_profile.hpp, in their
 * own namespace.
 */
#include "onvif/schema/media_profile.hpp"

namespace onvif {

ONVIF_SCHEMA_DEFINE(VideoAnalyticsConfiguration)
ONVIF_SCHEMA_DEFINE(MetadataConfiguration)
ONVIF_SCHEMA_DEFINE(MetadataConfigurationOptions)
ONVIF_SCHEMA_DEFINE(PTZConfiguration)
ONVIF_SCHEMA_DEFINE(Profile)
ONVIF_SCHEMA_DEFINE(StreamSetup)
ONVIF_SCHEMA_DEFINE(MediaUri)

}  // namespace onvif
