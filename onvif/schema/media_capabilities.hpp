#pragma once
// The capability set of the media service (trt:Capabilities). Written by hand: the profile count
// travels here as the attribute of an always self-closing "ProfileCapabilities" child, while the
// shared onvif::ProfileCapabilities value reads and writes it as a child element.
// Plain value, any thread.
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "onvif/schema/media_support.hpp"
#include "onvif/schema/xml_element_value.hpp"

namespace onvif::media {

struct Capabilities {
  Capabilities() = default;
  Capabilities(std::optional<::onvif::ProfileCapabilities> ProfileCapabilities,
               std::optional<::onvif::media::StreamingCapabilities> StreamingCapabilities,
               std::optional<bool> SnapshotUri, std::optional<bool> Rotation, std::optional<bool> VideoSourceMode,
               std::optional<bool> OSD, std::optional<bool> EXICompression);
  explicit Capabilities(const pugi::xml_node& node);

  bool operator==(const Capabilities& other) const = default;
  std::string ToXml(const std::string& name) const;
  // The same content as a generic element; a profile capability without a count adds no child.
  XmlElementValue ToElement(const std::string& name) const;

  std::optional<::onvif::ProfileCapabilities> ProfileCapabilities;
  std::optional<::onvif::media::StreamingCapabilities> StreamingCapabilities;
  std::optional<bool> SnapshotUri;
  std::optional<bool> Rotation;
  std::optional<bool> VideoSourceMode;
  std::optional<bool> OSD;
  std::optional<bool> EXICompression;
};

}  // namespace onvif::media
