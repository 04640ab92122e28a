/*
 * Each struct declares its XML members through one ONVIF_SCHEMA_VALUE list in the tt: namespace.
 * Profile gathers the other configurations as optional children, taking the video and audio types
 * from media_video.hpp and media_audio.hpp. It places the audio output and decoder configurations
 * in its Extension element. Member types whose names match the member are qualified with ::onvif::
 * so the member does not hide the type in class scope.
 */
#pragma once
// The media profile and the configurations only it and the metadata operations carry (analytics,
// metadata, PTZ), the metadata options, and the stream setup and media URI of the URI operations
// (one declaration each). Plain values, any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "onvif/schema/date_time.hpp"
#include "onvif/schema/fields.hpp"
#include "onvif/schema/media_audio.hpp"
#include "onvif/schema/media_support.hpp"
#include "onvif/schema/media_video.hpp"

namespace onvif {

struct VideoAnalyticsConfiguration {
  // Repeats the Name, UseCount and token pattern of the other configurations and adds one optional
  // analytics engine configuration.
  ONVIF_SCHEMA_VALUE(VideoAnalyticsConfiguration, "tt:",
                     (element, std::optional<std::string>,
                      Name)(element, std::optional<std::int32_t>,
                            UseCount)(attribute, std::optional<std::string>,
                                      token)(element, std::optional<::onvif::AnalyticsEngineConfiguration>,
                                             AnalyticsEngineConfiguration))
};

struct MetadataConfiguration {
  // Both token and CompressionType are attributes. CompressionType uses the same
  // METADATACOMPRESSIONTYPE enumeration that MetadataConfigurationOptions lists as choices.
  // Analytics is a single optional flag element.
  ONVIF_SCHEMA_VALUE(MetadataConfiguration, "tt:",
                     (attribute, std::optional<std::string>,
                      token)(attribute, std::optional<METADATACOMPRESSIONTYPE>,
                             CompressionType)(element, std::optional<std::string>,
                                              Name)(element, std::optional<std::int32_t>, UseCount)(
                         element, std::optional<PTZFilter>, PTZStatus)(element, std::optional<EventSubscription>,
                                                                       Events)(element, std::optional<bool>, Analytics)(
                         element, std::optional<MulticastConfiguration>,
                         Multicast)(element, std::optional<Duration>,
                                    SessionTimeout)(element, std::optional<::onvif::AnalyticsEngineConfiguration>,
                                                    AnalyticsEngineConfiguration))
};

struct MetadataConfigurationOptions {
  // The "Extension" element is written also when it holds nothing.
  static constexpr schema::Form kForm{.extension = schema::ExtensionRule::kAlways};
  // CompressionType is the only extension member and is a vector. With no compression types, the
  // Extension element is therefore still written, but empty.
  ONVIF_SCHEMA_VALUE(MetadataConfigurationOptions, "tt:",
                     (element, std::optional<::onvif::PTZStatusFilterOptions>,
                      PTZStatusFilterOptions)(element.InExtension(), std::vector<METADATACOMPRESSIONTYPE>,
                                              CompressionType))
};

// The default timeout stays the text received: it is not converted to a duration.
struct PTZConfiguration {
  // All six default space members and DefaultPTZTimeout are plain strings. DefaultPTZSpeed uses
  // PTZSpeed, and the two limit types are qualified because their members share their names.
  ONVIF_SCHEMA_VALUE(PTZConfiguration, "tt:",
                     (element, std::optional<std::string>, Name)(element, std::optional<std::int32_t>, UseCount)(
                         attribute, std::optional<std::string>, token)(element, std::optional<std::string>,
                                                                       NodeToken)(element, std::optional<std::string>,
                                                                                  DefaultAbsolutePantTiltPositionSpace)(
                         element, std::optional<std::string>,
                         DefaultAbsoluteZoomPositionSpace)(element, std::optional<std::string>,
                                                           DefaultRelativePanTiltTranslationSpace)(
                         element, std::optional<std::string>,
                         DefaultRelativeZoomTranslationSpace)(element, std::optional<std::string>,
                                                              DefaultContinuousPanTiltVelocitySpace)(
                         element, std::optional<std::string>,
                         DefaultContinuousZoomVelocitySpace)(element, std::optional<PTZSpeed>, DefaultPTZSpeed)(
                         element, std::optional<std::string>,
                         DefaultPTZTimeout)(element, std::optional<::onvif::PanTiltLimits>,
                                            PanTiltLimits)(element, std::optional<::onvif::ZoomLimits>, ZoomLimits))
};

struct Profile {
  // token and fixed come last in the list, but both are attributes. InExtension() is given no
  // level number, unlike the numbered levels of ImagingSettings20. It places
  // AudioOutputConfiguration and AudioDecoderConfiguration inside the Extension element.
  ONVIF_SCHEMA_VALUE(
      Profile, "tt:",
      (element, std::optional<std::string>, Name)(element, std::optional<::onvif::VideoSourceConfiguration>,
                                                  VideoSourceConfiguration)(
          element, std::optional<::onvif::AudioSourceConfiguration>,
          AudioSourceConfiguration)(element, std::optional<::onvif::VideoEncoderConfiguration>,
                                    VideoEncoderConfiguration)(element,
                                                               std::optional<::onvif::AudioEncoderConfiguration>,
                                                               AudioEncoderConfiguration)(
          element, std::optional<::onvif::VideoAnalyticsConfiguration>,
          VideoAnalyticsConfiguration)(element, std::optional<::onvif::PTZConfiguration>,
                                       PTZConfiguration)(element, std::optional<::onvif::MetadataConfiguration>,
                                                         MetadataConfiguration)(
          element.InExtension(), std::optional<::onvif::AudioOutputConfiguration>,
          AudioOutputConfiguration)(element.InExtension(), std::optional<::onvif::AudioDecoderConfiguration>,
                                    AudioDecoderConfiguration)(attribute, std::optional<std::string>,
                                                               token)(attribute, std::optional<bool>, fixed))
};

struct StreamSetup {
  // Stream is an enumeration. Transport is qualified because the member has the same name as its
  // type.
  ONVIF_SCHEMA_VALUE(StreamSetup, "tt:",
                     (element, std::optional<STREAMTYPE>, Stream)(element, std::optional<::onvif::Transport>,
                                                                  Transport))
};

struct MediaUri {
  // Timeout is held as a Duration, unlike DefaultPTZTimeout in PTZConfiguration, which stays text.
  // InvalidAfterConnect and InvalidAfterReboot are separate optional flags, so either can be
  // absent.
  ONVIF_SCHEMA_VALUE(MediaUri, "tt:",
                     (element, std::optional<std::string>, Uri)(element, std::optional<bool>, InvalidAfterConnect)(
                         element, std::optional<bool>, InvalidAfterReboot)(element, std::optional<Duration>, Timeout))
};

}  // namespace onvif
