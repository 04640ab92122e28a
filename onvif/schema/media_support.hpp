#pragma once
// The shared schema values that the media values hold (enumerations, ranges, rectangles, rotation,
// multicast, audio codec options, analytics, PTZ and transport values). Stand-ins written on the
// same engine until the shared definitions of these values are on this branch; they follow the same
// rules, so that swapping them for the shared ones changes no media value. Plain values, any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "onvif/schema/enum_table.hpp"
#include "onvif/schema/fields.hpp"
#include "onvif/schema/xml_element_value.hpp"

namespace onvif {

#define ONVIF_ENUM ONVIF_ENUM_DECLARE
ONVIF_ENUM(ROTATEMODE, RotateMode, (OFF, "OFF")(ON, "ON")(AUTO, "AUTO"))
ONVIF_ENUM(IPTYPE, IPType, (IPv4, "IPv4")(IPv6, "IPv6"))
ONVIF_ENUM(AUDIOENCODING, AudioEncoding, (G711, "G711")(G726, "G726")(AAC, "AAC"))
ONVIF_ENUM(MPEG4PROFILE, Mpeg4Profile, (SP, "SP")(ASP, "ASP"))
ONVIF_ENUM(H264PROFILE, H264Profile, (Baseline, "Baseline")(Main, "Main")(Extended, "Extended")(High, "High"))
ONVIF_ENUM(METADATACOMPRESSIONTYPE, MetadataCompressionType, (None, "None")(GZIP, "GZIP")(EXI, "EXI"))
ONVIF_ENUM(STREAMTYPE, StreamType, (RTP_Unicast, "RTP-Unicast")(RTP_Multicast, "RTP-Multicast"))
ONVIF_ENUM(TRANSPORTPROTOCOL, TransportProtocol, (UDP, "UDP")(TCP, "TCP")(RTSP, "RTSP")(HTTP, "HTTP"))
#undef ONVIF_ENUM

struct IPAddress {
  ONVIF_SCHEMA_VALUE(IPAddress, "tt:",
                     (element, std::optional<IPTYPE>, Type)
                     (element, std::optional<std::string>, IPv4Address)
                     (element, std::optional<std::string>, IPv6Address))
};

struct MulticastConfiguration {
  ONVIF_SCHEMA_VALUE(MulticastConfiguration, "tt:",
                     (element, std::optional<IPAddress>, Address)
                     (element, std::optional<std::int32_t>, Port)
                     (element, std::optional<std::int32_t>, TTL)
                     (element, std::optional<bool>, AutoStart))
};

struct IntList {
  ONVIF_SCHEMA_VALUE(IntList, "tt:", (element, std::vector<std::int32_t>, Items))
};

struct IntRange {
  ONVIF_SCHEMA_VALUE(IntRange, "tt:",
                     (element, std::optional<std::int32_t>, Min)
                     (element, std::optional<std::int32_t>, Max))
};

struct FloatRange {
  ONVIF_SCHEMA_VALUE(FloatRange, "tt:",
                     (element, std::optional<float>, Min)
                     (element, std::optional<float>, Max))
};

struct AACDecOptions {
  ONVIF_SCHEMA_VALUE(AACDecOptions, "tt:",
                     (element, std::optional<IntList>, Bitrate)
                     (element, std::optional<IntList>, SampleRateRange))
};
struct G711DecOptions {
  ONVIF_SCHEMA_VALUE(G711DecOptions, "tt:",
                     (element, std::optional<IntList>, Bitrate)
                     (element, std::optional<IntList>, SampleRateRange))
};
struct G726DecOptions {
  ONVIF_SCHEMA_VALUE(G726DecOptions, "tt:",
                     (element, std::optional<IntList>, Bitrate)
                     (element, std::optional<IntList>, SampleRateRange))
};

struct AudioEncoderConfigurationOption {
  ONVIF_SCHEMA_VALUE(AudioEncoderConfigurationOption, "tt:",
                     (element, std::optional<AUDIOENCODING>, Encoding)
                     (element, std::optional<IntList>, BitrateList)
                     (element, std::optional<IntList>, SampleRateList))
};

struct IntRectangle {
  ONVIF_SCHEMA_VALUE(IntRectangle, "tt:",
                     (attribute, std::optional<std::int32_t>, x)
                     (attribute, std::optional<std::int32_t>, y)
                     (attribute, std::optional<std::int32_t>, width)
                     (attribute, std::optional<std::int32_t>, height))
};

struct IntRectangleRange {
  ONVIF_SCHEMA_VALUE(IntRectangleRange, "tt:",
                     (element, std::optional<IntRange>, XRange)
                     (element, std::optional<IntRange>, YRange)
                     (element, std::optional<IntRange>, WidthRange)
                     (element, std::optional<IntRange>, HeightRange))
};

struct Rotate {
  ONVIF_SCHEMA_VALUE(Rotate, "tt:",
                     (element, std::optional<ROTATEMODE>, Mode)
                     (element, std::optional<std::int32_t>, Degree))
};

struct RotateOptions {
  ONVIF_SCHEMA_VALUE(RotateOptions, "tt:",
                     (element, std::vector<ROTATEMODE>, Mode)
                     (element, std::optional<IntList>, DegreeList))
};

struct ImagingSettings {
  ONVIF_SCHEMA_VALUE(ImagingSettings, "tt:",
                     (element, std::optional<float>, Brightness)
                     (element, std::optional<float>, ColorSaturation)
                     (element, std::optional<float>, Contrast)
                     (element, std::optional<float>, Sharpness))
};

struct ImagingSettings20 {
  ONVIF_SCHEMA_VALUE(ImagingSettings20, "tt:",
                     (element, std::optional<float>, Brightness)
                     (element, std::optional<float>, ColorSaturation)
                     (element, std::optional<float>, Contrast)
                     (element, std::optional<float>, Sharpness))
};

struct ProfileCapabilities {
  ONVIF_SCHEMA_VALUE(ProfileCapabilities, "tt:", (element, std::optional<std::int32_t>, MaximumNumberOfProfiles))
};

struct SimpleItem {
  ONVIF_SCHEMA_VALUE(SimpleItem, "tt:",
                     (attribute, std::optional<std::string>, Name)
                     (attribute, std::optional<std::string>, Value))
};

struct ItemList {
  ONVIF_SCHEMA_VALUE(ItemList, "tt:", (element, std::vector<::onvif::SimpleItem>, SimpleItem))
};

struct Config {
  ONVIF_SCHEMA_VALUE(Config, "tt:",
                     (element, std::optional<ItemList>, Parameters)
                     (attribute, std::optional<std::string>, Name)
                     (attribute, std::optional<std::string>, Type))
};

struct AnalyticsEngineConfiguration {
  ONVIF_SCHEMA_VALUE(AnalyticsEngineConfiguration, "tt:", (element, std::vector<Config>, AnalyticsModule))
};

struct PTZFilter {
  ONVIF_SCHEMA_VALUE(PTZFilter, "tt:",
                     (element, std::optional<bool>, Status)
                     (element, std::optional<bool>, Position))
};

struct EventSubscription {
  ONVIF_SCHEMA_VALUE(EventSubscription, "tt:", (element, std::optional<XmlElementValue>, Filter))
};

struct PTZStatusFilterOptions {
  ONVIF_SCHEMA_VALUE(PTZStatusFilterOptions, "tt:",
                     (element, std::optional<bool>, PanTiltStatusSupported)
                     (element, std::optional<bool>, ZoomStatusSupported)
                     (element, std::optional<bool>, PanTiltPositionSupported)
                     (element, std::optional<bool>, ZoomPositionSupported))
};

struct Vector2D {
  ONVIF_SCHEMA_VALUE(Vector2D, "tt:",
                     (attribute, std::optional<float>, x)
                     (attribute, std::optional<float>, y)
                     (attribute, std::optional<std::string>, space))
};

// The zoom speed is the "x" attribute of a "Zoom" child, whose element is always written.
struct PTZSpeed {
  PTZSpeed() = default;
  explicit PTZSpeed(const pugi::xml_node& node);
  bool operator==(const PTZSpeed& other) const = default;
  std::string ToXml(const std::string& name) const;

  std::optional<Vector2D> PanTilt;
  std::optional<std::int32_t> Zoom;
};

struct Space2DDescription {
  ONVIF_SCHEMA_VALUE(Space2DDescription, "tt:",
                     (element, std::optional<std::string>, URI)
                     (element, std::optional<FloatRange>, XRange)
                     (element, std::optional<FloatRange>, YRange))
};

struct Space1DDescription {
  ONVIF_SCHEMA_VALUE(Space1DDescription, "tt:",
                     (element, std::optional<std::string>, URI)
                     (element, std::optional<FloatRange>, XRange))
};

struct PanTiltLimits {
  ONVIF_SCHEMA_VALUE(PanTiltLimits, "tt:", (element, std::optional<Space2DDescription>, Range))
};

struct ZoomLimits {
  ONVIF_SCHEMA_VALUE(ZoomLimits, "tt:", (element, std::optional<Space1DDescription>, Range))
};

// A transport with an owned, possibly absent tunnel transport, to any depth.
struct Transport {
  Transport() = default;
  explicit Transport(const pugi::xml_node& node);
  Transport(const Transport& other);
  Transport& operator=(const Transport& other);
  Transport(Transport&&) = default;
  Transport& operator=(Transport&&) = default;
  bool operator==(const Transport& other) const;
  std::string ToXml(const std::string& name) const;

  std::optional<TRANSPORTPROTOCOL> Protocol;
  std::unique_ptr<Transport> Tunnel;
};

namespace media {

struct StreamingCapabilities {
  static constexpr schema::Form kForm{.end_tag = true};
  ONVIF_SCHEMA_VALUE(StreamingCapabilities, "trt:",
                     (attribute, std::optional<bool>, RTPMulticast)
                     (attribute, std::optional<bool>, RTP_TCP)
                     (attribute, std::optional<bool>, RTP_RTSP_TCP)
                     (attribute, std::optional<bool>, NonAggregateControl)
                     (attribute, std::optional<bool>, NoRTSPStreaming))
  ONVIF_SCHEMA_TO_ELEMENT(StreamingCapabilities)
};

}  // namespace media
}  // namespace onvif
