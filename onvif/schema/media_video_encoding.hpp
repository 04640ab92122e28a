#pragma once
// The video codec of the media schema, onvif::VIDEOENCODING, and onvif::VideoResolution, which the
// encoder configuration, the video sources, their modes and the per-codec options share.
// Pure values and functions, any thread.
#include <cstdint>
#include <optional>
#include <string>

#include "onvif/schema/fields.hpp"

namespace onvif {

// Unlike the other schema enumerations its texts compare exactly (case-sensitive), and "HEVC" is
// read as H265; so it travels through a text codec instead of the case-insensitive enumeration table.
enum class VIDEOENCODING : std::int32_t { JPEG = 0, MPEG4 = 1, H264 = 2, H265 = 3 };

// "JPEG", "MPEG4", "H264", "H265" or "HEVC", compared exactly; unset for any other text.
std::optional<VIDEOENCODING> GetVideoEncoding(const std::string& text);
// The schema text; throws std::runtime_error("Invalid VIDEOENCODING") for a value outside 0..3.
std::string ToString(VIDEOENCODING value);

template <>
struct TextCodec<VIDEOENCODING> {
  static std::optional<VIDEOENCODING> Read(const std::string& text) { return GetVideoEncoding(text); }
  static std::string Write(const VIDEOENCODING& value) { return ToString(value); }
};

struct VideoResolution {
  ONVIF_SCHEMA_VALUE(VideoResolution,
                     "tt:", (element, std::optional<std::int32_t>, Width)(element, std::optional<std::int32_t>, Height))
};

}  // namespace onvif
