// The service blocks of the capability set and the media streaming capabilities.
#include "onvif/schema/capability_values.hpp"

namespace onvif {

ONVIF_SCHEMA_DEFINE(AnalyticsCapabilities)
ONVIF_SCHEMA_DEFINE(AnalyticsDeviceCapabilities)
ONVIF_SCHEMA_DEFINE(SearchCapabilities)
ONVIF_SCHEMA_DEFINE(ReplayCapabilities)
ONVIF_SCHEMA_DEFINE(RecordingCapabilities)
ONVIF_SCHEMA_DEFINE(ReceiverCapabilities)
ONVIF_SCHEMA_DEFINE(PTZCapabilities)
ONVIF_SCHEMA_DEFINE(ImagingCapabilities)
ONVIF_SCHEMA_DEFINE(EventCapabilities)
ONVIF_SCHEMA_DEFINE(DisplayCapabilities)
ONVIF_SCHEMA_DEFINE(DeviceIOCapabilities)
ONVIF_SCHEMA_DEFINE(RealTimeStreamingCapabilities)
ONVIF_SCHEMA_DEFINE(ProfileCapabilities)
ONVIF_SCHEMA_DEFINE(MediaCapabilities)

namespace media {
ONVIF_SCHEMA_DEFINE(StreamingCapabilities)
}  // namespace media

}  // namespace onvif
