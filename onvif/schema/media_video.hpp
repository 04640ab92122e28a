/*
 * Each struct lists its fields in one ONVIF_SCHEMA_VALUE call as (kind, type, name) triples, where
 * kind is element or attribute. InExtension() places a field inside the "Extension" child, and
 * Named() gives it an XML name other than the field's own. A kForm constant changes how the
 * Extension element is written. The values read from a pugixml node and write through ToXml(name),
 * as the use of VideoResolution in media_video_source_mode.cpp shows, and the hand-written
 * media::VideoSourceMode keeps that same shape.
 */
#pragma once
// The video values of the media schema: video sources and their configurations and options, the
// video encoder configuration with its nested settings, the encoder options per codec, and the
// video source modes (one declaration each, except the mode; see there). Plain values, any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "onvif/schema/date_time.hpp"
#include "onvif/schema/fields.hpp"
#include "onvif/schema/media_support.hpp"
#include "onvif/schema/media_video_encoding.hpp"

namespace onvif {

// token is read from and written as an attribute and the other fields as child elements, with
// Rotate inside the Extension child.
struct VideoSourceConfiguration {
  // The type is written ::onvif::Rotate because the field named Rotate would otherwise hide it
  // inside the struct.
  ONVIF_SCHEMA_VALUE(VideoSourceConfiguration, "tt:",
                     (element, std::optional<std::string>, Name)(element, std::optional<std::int32_t>, UseCount)(
                         attribute, std::optional<std::string>,
                         token)(element, std::optional<std::string>,
                                SourceToken)(element, std::optional<IntRectangle>,
                                             Bounds)(element.InExtension(), std::optional<::onvif::Rotate>, Rotate))
};

// VideoSourceTokensAvailable is a list, so it may hold any number of tokens, none included, while
// the other two fields hold at most one value each.
struct VideoSourceConfigurationOptions {
  // The "Extension" element is written also when it holds nothing.
  static constexpr schema::Form kForm{.extension = schema::ExtensionRule::kAlways};
  ONVIF_SCHEMA_VALUE(VideoSourceConfigurationOptions, "tt:",
                     (element, std::optional<IntRectangleRange>,
                      BoundsRange)(element, std::vector<std::string>,
                                   VideoSourceTokensAvailable)(element.InExtension(), std::optional<RotateOptions>,
                                                               Rotate))
};

// Two fields share the XML name "Imaging": the one in the body is read as ImagingSettings into
// Imaging, and the one inside Extension as ImagingSettings20 into ExtensionImaging, which
// Named("Imaging") makes possible.
struct VideoSource {
  ONVIF_SCHEMA_VALUE(VideoSource, "tt:",
                     (attribute, std::optional<std::string>,
                      token)(element, std::optional<float>,
                             Framerate)(element, std::optional<::onvif::VideoResolution>,
                                        Resolution)(element, std::optional<ImagingSettings>,
                                                    Imaging)(element.InExtension().Named("Imaging"),
                                                             std::optional<ImagingSettings20>, ExtensionImaging))
};

// Three optional integers, all child elements; VideoEncoderConfiguration holds one as its
// RateControl.
struct VideoRateControl {
  ONVIF_SCHEMA_VALUE(VideoRateControl, "tt:",
                     (element, std::optional<std::int32_t>,
                      FrameRateLimit)(element, std::optional<std::int32_t>,
                                      EncodingInterval)(element, std::optional<std::int32_t>, BitrateLimit))
};

// GovLength and the profile, each optional; VideoEncoderConfiguration holds one under its MPEG4
// element.
struct Mpeg4Configuration {
  ONVIF_SCHEMA_VALUE(Mpeg4Configuration, "tt:",
                     (element, std::optional<std::int32_t>, GovLength)(element, std::optional<MPEG4PROFILE>,
                                                                       Mpeg4Profile))
};

// Same shape as Mpeg4Configuration with the H264 profile enumeration; held under the H264 element
// of VideoEncoderConfiguration.
struct H264Configuration {
  ONVIF_SCHEMA_VALUE(H264Configuration, "tt:",
                     (element, std::optional<std::int32_t>, GovLength)(element, std::optional<H264PROFILE>,
                                                                       H264Profile))
};

// Encoding and the per-codec blocks MPEG4 and H264 are independent optional fields, so any
// combination of them is read and written as found.
struct VideoEncoderConfiguration {
  ONVIF_SCHEMA_VALUE(VideoEncoderConfiguration, "tt:",
                     (element, std::optional<std::string>,
                      Name)(element, std::optional<std::int32_t>,
                            UseCount)(attribute, std::optional<std::string>,
                                      token)(element, std::optional<VIDEOENCODING>,
                                             Encoding)(element, std::optional<::onvif::VideoResolution>,
                                                       Resolution)(element, std::optional<float>, Quality)(
                         element, std::optional<::onvif::VideoRateControl>,
                         RateControl)(element, std::optional<Mpeg4Configuration>,
                                      MPEG4)(element, std::optional<H264Configuration>,
                                             H264)(element, std::optional<MulticastConfiguration>,
                                                   Multicast)(element, std::optional<Duration>, SessionTimeout))
};

// The per-codec encoder options; the types ending in 2 add a bit-rate range and are the ones found
// inside the options' "Extension" element.
struct JpegOptions {
  // ResolutionsAvailable is a list, while the two ranges are single optional IntRange values.
  ONVIF_SCHEMA_VALUE(JpegOptions, "tt:",
                     (element, std::vector<::onvif::VideoResolution>,
                      ResolutionsAvailable)(element, std::optional<IntRange>,
                                            FrameRateRange)(element, std::optional<IntRange>, EncodingIntervalRange))
};

// JpegOptions with BitrateRange added; the other fields keep the same order, with the new range
// last.
struct JpegOptions2 {
  ONVIF_SCHEMA_VALUE(JpegOptions2, "tt:",
                     (element, std::vector<::onvif::VideoResolution>,
                      ResolutionsAvailable)(element, std::optional<IntRange>,
                                            FrameRateRange)(element, std::optional<IntRange>,
                                                            EncodingIntervalRange)(element, std::optional<IntRange>,
                                                                                   BitrateRange))
};

// Adds GovLengthRange and the list Mpeg4ProfilesSupported to the three JPEG option fields.
struct Mpeg4Options {
  ONVIF_SCHEMA_VALUE(Mpeg4Options, "tt:",
                     (element, std::vector<::onvif::VideoResolution>,
                      ResolutionsAvailable)(element, std::optional<IntRange>,
                                            GovLengthRange)(element, std::optional<IntRange>, FrameRateRange)(
                         element, std::optional<IntRange>, EncodingIntervalRange)(element, std::vector<MPEG4PROFILE>,
                                                                                  Mpeg4ProfilesSupported))
};

// Mpeg4Options with BitrateRange last.
struct Mpeg4Options2 {
  ONVIF_SCHEMA_VALUE(Mpeg4Options2, "tt:",
                     (element, std::vector<::onvif::VideoResolution>,
                      ResolutionsAvailable)(element, std::optional<IntRange>,
                                            GovLengthRange)(element, std::optional<IntRange>, FrameRateRange)(
                         element, std::optional<IntRange>,
                         EncodingIntervalRange)(element, std::vector<MPEG4PROFILE>,
                                                Mpeg4ProfilesSupported)(element, std::optional<IntRange>, BitrateRange))
};

// Same fields as Mpeg4Options, listing H264 profiles instead.
struct H264Options {
  ONVIF_SCHEMA_VALUE(H264Options, "tt:",
                     (element, std::vector<::onvif::VideoResolution>,
                      ResolutionsAvailable)(element, std::optional<IntRange>,
                                            GovLengthRange)(element, std::optional<IntRange>, FrameRateRange)(
                         element, std::optional<IntRange>, EncodingIntervalRange)(element, std::vector<H264PROFILE>,
                                                                                  H264ProfilesSupported))
};

// H264Options with BitrateRange last.
struct H264Options2 {
  ONVIF_SCHEMA_VALUE(H264Options2, "tt:",
                     (element, std::vector<::onvif::VideoResolution>,
                      ResolutionsAvailable)(element, std::optional<IntRange>,
                                            GovLengthRange)(element, std::optional<IntRange>, FrameRateRange)(
                         element, std::optional<IntRange>,
                         EncodingIntervalRange)(element, std::vector<H264PROFILE>,
                                                H264ProfilesSupported)(element, std::optional<IntRange>, BitrateRange))
};

// Body and Extension fields pair up by XML name. A JPEG child of the body reads into JPEG as
// JpegOptions, and a JPEG child of Extension reads into ExtensionJPEG as JpegOptions2. MPEG4 and
// H264 work the same way.
struct VideoEncoderConfigurationOptions {
  // The "Extension" element is written also when it holds nothing.
  static constexpr schema::Form kForm{.extension = schema::ExtensionRule::kAlways};
  ONVIF_SCHEMA_VALUE(VideoEncoderConfigurationOptions, "tt:",
                     (element, std::optional<IntRange>,
                      QualityRange)(element, std::optional<::onvif::JpegOptions>,
                                    JPEG)(element, std::optional<::onvif::Mpeg4Options>,
                                          MPEG4)(element, std::optional<::onvif::H264Options>, H264)(
                         element.InExtension().Named("JPEG"), std::optional<JpegOptions2>,
                         ExtensionJPEG)(element.InExtension().Named("MPEG4"), std::optional<Mpeg4Options2>,
                                        ExtensionMPEG4)(element.InExtension().Named("H264"),
                                                        std::optional<H264Options2>, ExtensionH264))
};

namespace media {

// One operating mode of a video source. Written by hand: the schema packs its list of encodings
// into the text of one element (separated by blanks, commas, colons, semicolons or line ends), and
// that element is written even when the list is empty, which the engine has no form for.
struct VideoSourceMode {
  // Leaves every optional unset and Encodings empty.
  VideoSourceMode() = default;
  // Takes the fields in declaration order; Encodings, Description and token are moved in.
  VideoSourceMode(std::optional<float> MaxFramerate, std::optional<::onvif::VideoResolution> MaxResolution,
                  std::vector<VIDEOENCODING> Encodings, std::optional<bool> Reboot,
                  std::optional<std::string> Description, std::optional<std::string> token,
                  std::optional<bool> Enabled);
  // Reads five values from child elements and token and Enabled from attributes; unknown children
  // and attributes are ignored.
  explicit VideoSourceMode(const pugi::xml_node& node);

  // Encodings compare as a multiset.
  bool operator==(const VideoSourceMode& other) const;
  // The children carry the media service's conventional prefix "trt:".
  std::string ToXml(const std::string& name) const;

  // A MaxFramerate element with empty or unparsable text reads as 0, not as unset.
  std::optional<float> MaxFramerate;
  std::optional<::onvif::VideoResolution> MaxResolution;
  // Empty when the Encodings element is absent or names no known codec.
  std::vector<VIDEOENCODING> Encodings;
  // Read with pugixml's as_bool, so text not starting with 1, t, T, y or Y reads as false.
  std::optional<bool> Reboot;
  std::optional<std::string> Description;
  // Read from the token attribute of the mode element, not from a child.
  std::optional<std::string> token;
  // Read from the Enabled attribute and parsed the same way as Reboot.
  std::optional<bool> Enabled;
};

}  // namespace media
}  // namespace onvif
