/*
 * Reads, compares and writes media::VideoSourceMode by hand. The node constructor matches children
 * and attributes by name without prefix, so their order in the reply does not matter, and it
 * splits the Encodings text into codec names through AppendEncodings. ToXml writes the children in
 * a fixed order and always emits the Encodings element, space-separated, even when the list is
 * empty.
 */
#include <algorithm>
#include <string_view>

#include <absl/strings/str_cat.h>
#include <absl/strings/str_join.h>

#include "onvif/schema/media_video.hpp"
#include "onvif/schema/xml_writers.hpp"

namespace onvif::media {
namespace {

// Appends every encoding named in `text`; pieces that name none are skipped.
void AppendEncodings(std::vector<VIDEOENCODING>& encodings, std::string_view text) {
  // Any of these characters ends a piece, and runs of them make empty pieces, which are skipped.
  constexpr std::string_view kSeparators = " ,:;\r\n";
  std::size_t start = 0;
  while (start < text.size()) {
    // find_first_of gives npos after the last piece, and clamping it to size lets that piece run
    // to the end. For "H264, JPEG" the pieces are "H264", an empty one between the comma and the
    // blank, and "JPEG".
    const std::size_t end = std::min(text.find_first_of(kSeparators, start), text.size());
    if (end > start) {
      // Matching is exact, so "h264" adds nothing.
      if (const auto encoding = GetVideoEncoding(std::string(text.substr(start, end - start)))) {
        schema::Store(encodings, VIDEOENCODING(*encoding));
      }
    }
    // Steps over the separator; after the last piece end equals size, so start passes size and the
    // loop stops.
    start = end + 1;
  }
}

}  // namespace

VideoSourceMode::VideoSourceMode(std::optional<float> MaxFramerate,
                                 std::optional<::onvif::VideoResolution> MaxResolution,
                                 std::vector<VIDEOENCODING> Encodings, std::optional<bool> Reboot,
                                 std::optional<std::string> Description, std::optional<std::string> token,
                                 std::optional<bool> Enabled)
    : MaxFramerate(MaxFramerate),
      MaxResolution(MaxResolution),
      Encodings(std::move(Encodings)),
      Reboot(Reboot),
      Description(std::move(Description)),
      token(std::move(token)),
      Enabled(Enabled) {}

VideoSourceMode::VideoSourceMode(const pugi::xml_node& node) {
  // Charged once per mode, before any child is read.
  ReplyDecoding::Charge(sizeof(VideoSourceMode));
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string local = StripNamespacePrefix(child.name());
    if (local == "MaxFramerate") {
      // A repeated element overwrites the earlier value.
      MaxFramerate = child.text().as_float(0.0f);
    } else if (local == "MaxResolution") {
      MaxResolution.emplace(child);
    } else if (local == "Encodings") {
      // Several Encodings elements all append to the same list.
      AppendEncodings(Encodings, child.text().get());
    } else if (local == "Reboot") {
      Reboot = child.text().as_bool(false);
    } else if (local == "Description") {
      schema::Store(Description, std::string(child.text().get()));
    }
  }
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
    const std::string local = StripNamespacePrefix(attribute.name());
    if (local == "token") {
      schema::Store(token, std::string(attribute.value()));
    } else if (local == "Enabled") {
      Enabled = attribute.as_bool(false);
    }
  }
}

bool VideoSourceMode::operator==(const VideoSourceMode& other) const {
  // The size test must come first. Three-iterator is_permutation reads only as many of other's
  // entries as this has, so [H264] against [H264, JPEG] would otherwise match.
  return MaxFramerate == other.MaxFramerate && MaxResolution == other.MaxResolution &&
         Encodings.size() == other.Encodings.size() &&
         std::is_permutation(Encodings.begin(), Encodings.end(), other.Encodings.begin()) && Reboot == other.Reboot &&
         Description == other.Description && token == other.token && Enabled == other.Enabled;
}

std::string VideoSourceMode::ToXml(const std::string& name) const {
  std::vector<std::string> encodings;
  encodings.reserve(Encodings.size());
  // ToString throws std::runtime_error for a value outside the enumeration, so one bad entry stops
  // the whole write.
  for (const VIDEOENCODING encoding : Encodings) encodings.push_back(ToString(encoding));
  return absl::StrCat("<", name, ToXmlAttribute("token", token), ToXmlAttribute("Enabled", Enabled), ">",
                      ToXmlElement("trt:MaxFramerate", MaxFramerate),
                      MaxResolution ? MaxResolution->ToXml("trt:MaxResolution") : std::string(), "<trt:Encodings>",
                      absl::StrJoin(encodings, " "), "</trt:Encodings>", ToXmlElement("trt:Reboot", Reboot),
                      ToXmlElement("trt:Description", Description), "</", name, ">");
}

}  // namespace onvif::media
