/*
 * Implements the hand-written media Capabilities. It has three parts: a constructor that reads a
 * pugixml node, ToXml, which writes text, and ToElement, which builds an XmlElementValue tree. The
 * kFlags table pairs each boolean attribute name with a member pointer and drives both reading and
 * both writers, so all three handle the same five flags in the same order. The profile count is
 * handled inline as an attribute of a trt:ProfileCapabilities child. Streaming capabilities are
 * parsed and written as text by their own type, but ToElement reads their flags directly.
 */
#include "onvif/schema/media_capabilities.hpp"

#include <array>
#include <utility>

#include <absl/strings/str_cat.h>

#include "onvif/schema/xml_writers.hpp"

namespace onvif::media {
namespace {

// The boolean attributes in the order they are written.
constexpr std::array<std::pair<const char*, std::optional<bool> Capabilities::*>, 5> kFlags{{
    {"SnapshotUri", &Capabilities::SnapshotUri},
    {"Rotation", &Capabilities::Rotation},
    {"VideoSourceMode", &Capabilities::VideoSourceMode},
    {"OSD", &Capabilities::OSD},
    {"EXICompression", &Capabilities::EXICompression},
}};

}  // namespace

Capabilities::Capabilities(std::optional<::onvif::ProfileCapabilities> ProfileCapabilities,
                           std::optional<::onvif::media::StreamingCapabilities> StreamingCapabilities,
                           std::optional<bool> SnapshotUri, std::optional<bool> Rotation,
                           std::optional<bool> VideoSourceMode, std::optional<bool> OSD,
                           std::optional<bool> EXICompression)
    : ProfileCapabilities(ProfileCapabilities),
      StreamingCapabilities(StreamingCapabilities),
      SnapshotUri(SnapshotUri),
      Rotation(Rotation),
      VideoSourceMode(VideoSourceMode),
      OSD(OSD),
      EXICompression(EXICompression) {}

Capabilities::Capabilities(const pugi::xml_node& node) {
  ReplyDecoding::Charge(sizeof(Capabilities));
  // Attribute names are compared after their prefix is stripped, so a prefixed SnapshotUri still
  // matches. Names not in kFlags are ignored, and a repeated attribute keeps the last value.
  // pugixml's as_bool is true only for text starting with 1, t, T, y or Y, so "yes" gives true and
  // "0" or "no" gives false.
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
    const std::string local = StripNamespacePrefix(attribute.name());
    for (const auto& [name, member] : kFlags) {
      if (local == name) this->*member = attribute.as_bool(false);
    }
  }
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    // Skips text, comment and other non-element nodes.
    if (child.type() != pugi::node_element) continue;
    const std::string local = StripNamespacePrefix(child.name());
    if (local == "ProfileCapabilities") {
      // The count attribute is looked up by its exact name, prefix and all.
      std::optional<std::int32_t> count;
      // A missing attribute leaves count unset. as_int(0) turns text that is not a number into 0.
      if (const pugi::xml_attribute attribute = child.attribute("MaximumNumberOfProfiles")) {
        count = attribute.as_int(0);
      }
      // Runs even without a count, so a bare ProfileCapabilities element still sets the member. A
      // repeated element replaces the earlier value.
      ProfileCapabilities = ::onvif::ProfileCapabilities(count);
    } else if (local == "StreamingCapabilities") {
      // emplace replaces any earlier StreamingCapabilities value and lets the nested type parse
      // its own child node.
      StreamingCapabilities.emplace(child);
    }
  }
}

std::string Capabilities::ToXml(const std::string& name) const {
  std::string out = absl::StrCat("<", name);
  for (const auto& [attribute, member] : kFlags) absl::StrAppend(&out, ToXmlAttribute(attribute, this->*member));
  out += '>';
  // The child is written whenever ProfileCapabilities is set, even without a count. ToElement, by
  // contrast, omits the child when the count is absent.
  if (ProfileCapabilities) {
    absl::StrAppend(&out, "<trt:ProfileCapabilities",
                    ToXmlAttribute("MaximumNumberOfProfiles", ProfileCapabilities->MaximumNumberOfProfiles), "/>");
  }
  if (StreamingCapabilities) out += StreamingCapabilities->ToXml("trt:StreamingCapabilities");
  absl::StrAppend(&out, "</", name, ">");
  return out;
}

XmlElementValue Capabilities::ToElement(const std::string& name) const {
  XmlElementValue element;
  element.name = name;
  for (const auto& [attribute, member] : kFlags) {
    // Only flags that are set become attributes. Unset flags are left out entirely rather than
    // written as false.
    if (this->*member) element.attributes.emplace_back(attribute, BoolToXmlText(*(this->*member)));
  }
  if (ProfileCapabilities && ProfileCapabilities->MaximumNumberOfProfiles) {
    XmlElementValue child;
    child.name = "trt:ProfileCapabilities";
    child.attributes.emplace_back("MaximumNumberOfProfiles",
                                  absl::StrCat(*ProfileCapabilities->MaximumNumberOfProfiles));
    element.children.push_back(std::move(child));
  }
  if (StreamingCapabilities) {
    // Added also when none of its flags is set.
    XmlElementValue child;
    child.name = "trt:StreamingCapabilities";
    const auto& streaming = *StreamingCapabilities;
    // Lists the five streaming flags locally instead of asking StreamingCapabilities for them. A
    // flag added to that type must therefore also be added here.
    const std::pair<const char*, const std::optional<bool>*> flags[] = {
        {"RTPMulticast", &streaming.RTPMulticast},
        {"RTP_TCP", &streaming.RTP_TCP},
        {"RTP_RTSP_TCP", &streaming.RTP_RTSP_TCP},
        {"NonAggregateControl", &streaming.NonAggregateControl},
        {"NoRTSPStreaming", &streaming.NoRTSPStreaming}};
    for (const auto& [attribute, flag] : flags) {
      // **flag first dereferences the pointer and then the optional. This is reached only after
      // *flag has confirmed that the optional is set.
      if (*flag) child.attributes.emplace_back(attribute, BoolToXmlText(**flag));
    }
    element.children.push_back(std::move(child));
  }
  return element;
}

}  // namespace onvif::media
