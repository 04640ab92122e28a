#pragma once
// Small values that the media configurations embed: integer lists and ranges, rectangles and
// rotation, analytics module configurations, metadata filters, audio options, multicast settings,
// the stream transport, and PTZ speeds, spaces and limits. Plain values (onvif/schema/fields.hpp):
// no shared state, safe to use from any thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "onvif/schema/enums.hpp"
#include "onvif/schema/event_values.hpp"
#include "onvif/schema/fields.hpp"
#include "onvif/schema/network_values.hpp"

namespace onvif {

// tt:IntList: one Items element per number.
struct IntList {
  ONVIF_SCHEMA_VALUE(IntList, "tt:", (element, std::vector<int>, Items))
};

// tt:Config: an analytics module or rule with its parameters.
struct Config {
  ONVIF_SCHEMA_VALUE(Config, "tt:",
                     (element, std::optional<ItemList>, Parameters)(attribute, std::optional<std::string>,
                                                                    Name)(attribute, std::optional<std::string>, Type))
};

// tt:Rectangle: edge positions as attributes, always self-closing.
struct Rectangle {
  ONVIF_SCHEMA_VALUE(Rectangle, "tt:",
                     (attribute, std::optional<float>, bottom)(attribute, std::optional<float>,
                                                               top)(attribute, std::optional<float>,
                                                                    right)(attribute, std::optional<float>, left))
};

// tt:IntRange.
struct IntRange {
  ONVIF_SCHEMA_VALUE(IntRange, "tt:", (element, std::optional<int>, Min)(element, std::optional<int>, Max))
};

// tt:IntRectangle: attributes only, always self-closing.
struct IntRectangle {
  ONVIF_SCHEMA_VALUE(IntRectangle, "tt:",
                     (attribute, std::optional<int>, x)(attribute, std::optional<int>,
                                                        y)(attribute, std::optional<int>,
                                                           width)(attribute, std::optional<int>, height))
};

// tt:IntRectangleRange.
struct IntRectangleRange {
  ONVIF_SCHEMA_VALUE(IntRectangleRange, "tt:",
                     (element, std::optional<IntRange>, XRange)(element, std::optional<IntRange>, YRange)(
                         element, std::optional<IntRange>, WidthRange)(element, std::optional<IntRange>, HeightRange))
};

// tt:Rotate.
struct Rotate {
  ONVIF_SCHEMA_VALUE(Rotate, "tt:", (element, std::optional<ROTATEMODE>, Mode)(element, std::optional<int>, Degree))
};

// tt:RotateOptions.
struct RotateOptions {
  ONVIF_SCHEMA_VALUE(RotateOptions,
                     "tt:", (element, std::vector<ROTATEMODE>, Mode)(element, std::optional<IntList>, DegreeList))
};

// tt:AnalyticsEngineConfiguration.
struct AnalyticsEngineConfiguration {
  ONVIF_SCHEMA_VALUE(AnalyticsEngineConfiguration, "tt:", (element, std::vector<Config>, AnalyticsModule))
};

// tt:PTZFilter.
struct PTZFilter {
  ONVIF_SCHEMA_VALUE(PTZFilter, "tt:", (element, std::optional<bool>, Status)(element, std::optional<bool>, Position))
};

// tt:EventSubscription (the subscription policy is not kept).
struct EventSubscription {
  ONVIF_SCHEMA_VALUE(EventSubscription, "tt:", (element, std::optional<FilterType>, Filter))
};

// tt:PTZStatusFilterOptions.
struct PTZStatusFilterOptions {
  ONVIF_SCHEMA_VALUE(PTZStatusFilterOptions, "tt:",
                     (element, std::optional<bool>, PanTiltStatusSupported)(element, std::optional<bool>,
                                                                            ZoomStatusSupported)(
                         element, std::optional<bool>, PanTiltPositionSupported)(element, std::optional<bool>,
                                                                                 ZoomPositionSupported))
};

// tt:AudioEncoderConfigurationOption.
struct AudioEncoderConfigurationOption {
  ONVIF_SCHEMA_VALUE(AudioEncoderConfigurationOption, "tt:",
                     (element, std::optional<AUDIOENCODING>, Encoding)(element, std::optional<IntList>,
                                                                       BitrateList)(element, std::optional<IntList>,
                                                                                    SampleRateList))
};

// tt:AACDecOptions, tt:G711DecOptions and tt:G726DecOptions: alike but distinct types.
struct AACDecOptions {
  ONVIF_SCHEMA_VALUE(AACDecOptions, "tt:",
                     (element, std::optional<IntList>, Bitrate)(element, std::optional<IntList>, SampleRateRange))
};
struct G711DecOptions {
  ONVIF_SCHEMA_VALUE(G711DecOptions, "tt:",
                     (element, std::optional<IntList>, Bitrate)(element, std::optional<IntList>, SampleRateRange))
};
struct G726DecOptions {
  ONVIF_SCHEMA_VALUE(G726DecOptions, "tt:",
                     (element, std::optional<IntList>, Bitrate)(element, std::optional<IntList>, SampleRateRange))
};

// tt:MulticastConfiguration.
struct MulticastConfiguration {
  ONVIF_SCHEMA_VALUE(MulticastConfiguration, "tt:",
                     (element, std::optional<IPAddress>, Address)(element, std::optional<int>,
                                                                  Port)(element, std::optional<int>,
                                                                        TTL)(element, std::optional<bool>, AutoStart))
};

// tt:Transport: a protocol, possibly tunnelled through a further transport. Written by hand
// because each transport owns its tunnel exclusively (copies are deep).
struct Transport {
  Transport() = default;
  explicit Transport(TRANSPORTPROTOCOL protocol) : Protocol(protocol) {}
  Transport(TRANSPORTPROTOCOL protocol, const Transport& tunnel)
      : Protocol(protocol), Tunnel(std::make_unique<Transport>(tunnel)) {}
  Transport(const Transport& other);
  Transport& operator=(const Transport& other);
  Transport(Transport&&) noexcept = default;
  Transport& operator=(Transport&&) noexcept = default;
  ~Transport();
  // Tunnels nested deeper than schema::kMaxValueDepth below this node are not read.
  explicit Transport(const pugi::xml_node& node);
  bool operator==(const Transport& other) const;
  std::string ToXml(const std::string& name) const;
  void AppendXml(std::string& out, const schema::QName& name) const;

  std::optional<TRANSPORTPROTOCOL> Protocol;
  std::unique_ptr<Transport> Tunnel;
};

// tt:Vector2D: attributes only, always self-closing.
struct Vector2D {
  ONVIF_SCHEMA_VALUE(Vector2D, "tt:",
                     (attribute, std::optional<float>, x)(attribute, std::optional<float>,
                                                          y)(attribute, std::optional<std::string>, space))
};

// tt:FloatRange.
struct FloatRange {
  ONVIF_SCHEMA_VALUE(FloatRange, "tt:", (element, std::optional<float>, Min)(element, std::optional<float>, Max))
};

// tt:Space2DDescription and tt:Space1DDescription.
struct Space2DDescription {
  ONVIF_SCHEMA_VALUE(Space2DDescription, "tt:",
                     (element, std::optional<std::string>, URI)(element, std::optional<FloatRange>,
                                                                XRange)(element, std::optional<FloatRange>, YRange))
};
struct Space1DDescription {
  ONVIF_SCHEMA_VALUE(Space1DDescription,
                     "tt:", (element, std::optional<std::string>, URI)(element, std::optional<FloatRange>, XRange))
};

// tt:PTZSpeed. Written by hand because Zoom is the attribute x (compared whole) of a child
// element, and the tt:Zoom element is written even when Zoom is unset.
struct PTZSpeed {
  PTZSpeed() = default;
  PTZSpeed(std::optional<Vector2D> pan_tilt, std::optional<int> zoom) : PanTilt(std::move(pan_tilt)), Zoom(zoom) {}
  explicit PTZSpeed(const pugi::xml_node& node);
  bool operator==(const PTZSpeed& other) const = default;
  std::string ToXml(const std::string& name) const;
  void AppendXml(std::string& out, const schema::QName& name) const;

  std::optional<Vector2D> PanTilt;
  std::optional<int> Zoom;
};

// tt:PanTiltLimits and tt:ZoomLimits.
struct PanTiltLimits {
  ONVIF_SCHEMA_VALUE(PanTiltLimits, "tt:", (element, std::optional<Space2DDescription>, Range))
};
struct ZoomLimits {
  ONVIF_SCHEMA_VALUE(ZoomLimits, "tt:", (element, std::optional<Space1DDescription>, Range))
};

}  // namespace onvif
