/*
 * Maps VIDEOENCODING to and from its schema text. Reading scans a table in which both "H265" and
 * "HEVC" name H265, and writing indexes a second table by the enum's number.
 */
#include "onvif/schema/media_video_encoding.hpp"

#include <array>
#include <stdexcept>
#include <string_view>

namespace onvif {
namespace {

struct EncodingText {
  std::string_view text;
  VIDEOENCODING value;
};
constexpr std::array<EncodingText, 5> kReadTexts{{{"JPEG", VIDEOENCODING::JPEG},
                                                  {"MPEG4", VIDEOENCODING::MPEG4},
                                                  {"H264", VIDEOENCODING::H264},
                                                  {"H265", VIDEOENCODING::H265},
                                                  {"HEVC", VIDEOENCODING::H265}}};
// Indexed by the enum value, so its order must follow JPEG=0 through H265=3; a value read from
// "HEVC" is written back as "H265".
constexpr std::array<const char*, 4> kWriteTexts{"JPEG", "MPEG4", "H264", "H265"};

}  // namespace

std::optional<VIDEOENCODING> GetVideoEncoding(const std::string& text) {
  for (const EncodingText& entry : kReadTexts) {
    if (entry.text == text) return entry.value;
  }
  return std::nullopt;
}

std::string ToString(VIDEOENCODING value) {
  // The range check works on a 64-bit copy, so a negative value such as -1 is caught before it can
  // become a huge size_t index.
  const auto index = static_cast<std::int64_t>(value);
  if (index < 0 || index >= static_cast<std::int64_t>(kWriteTexts.size())) {
    throw std::runtime_error("Invalid VIDEOENCODING");
  }
  return kWriteTexts[static_cast<std::size_t>(index)];
}

ONVIF_SCHEMA_DEFINE(VideoResolution)

}  // namespace onvif
