#pragma once
// Frame headers: what the reader keeps of each frame of a recording file. A header holds where the
// frame's payload lies in the file and the small per-frame values of its codec, never the payload.
#include <array>
#include <cstdint>
#include <vector>

namespace file {

struct FRAMEHEADER {
  virtual ~FRAMEHEADER() = default;
  // Frame type code 1..12; a numbering of its own, not the codec value.
  virtual std::uint8_t GetType() const = 0;

  std::uint64_t codecindex = 0;
  std::uint64_t offset = 0;  // payload position in the frame data region (file offset + 16)
  std::uint64_t size = 0;    // payload length
  bool keyframe = true;
  std::uint64_t time = 0;
  std::vector<std::uint8_t> extradata;

 protected:
  FRAMEHEADER(std::uint64_t codecindex, std::uint64_t offset, std::uint64_t size, bool keyframe, std::uint64_t time,
              const std::vector<std::uint8_t>& extradata)
      : codecindex(codecindex), offset(offset), size(size), keyframe(keyframe), time(time), extradata(extradata) {}
  FRAMEHEADER(const FRAMEHEADER&) = default;
  FRAMEHEADER& operator=(const FRAMEHEADER&) = default;
};

// Gives every header class its type code; the classes below only add their own members.
template <std::uint8_t kType>
struct TypedFrameHeader : FRAMEHEADER {
  static constexpr std::uint8_t kTypeCode = kType;
  std::uint8_t GetType() const override { return kType; }

 protected:
  using FRAMEHEADER::FRAMEHEADER;
};

using QuantTable = std::array<std::uint8_t, 64>;

struct H264FRAMEHEADER final : TypedFrameHeader<1> {
  H264FRAMEHEADER(std::uint64_t codecindex, std::uint64_t offset, std::uint64_t size, bool keyframe, std::uint64_t time,
                  const std::vector<std::uint8_t>& extradata, const std::vector<std::uint32_t>& values)
      : TypedFrameHeader(codecindex, offset, size, keyframe, time, extradata), values(values) {}
  std::vector<std::uint32_t> values;
};

struct JPEGFRAMEHEADER final : TypedFrameHeader<2> {
  JPEGFRAMEHEADER(std::uint64_t codecindex, std::uint64_t offset, std::uint64_t size, std::uint64_t time,
                  const std::vector<std::uint8_t>& extradata, std::uint16_t param16, std::uint32_t param32,
                  std::uint8_t param8a, std::uint8_t param8b, std::uint8_t param8c, std::uint8_t param8d,
                  const QuantTable& quanttable1, const QuantTable& quanttable2)
      : TypedFrameHeader(codecindex, offset, size, true, time, extradata),
        param16(param16),
        param32(param32),
        param8a(param8a),
        param8b(param8b),
        param8c(param8c),
        param8d(param8d),
        quanttable1(quanttable1),
        quanttable2(quanttable2) {}
  std::uint16_t param16;
  std::uint32_t param32;
  std::uint8_t param8a;
  std::uint8_t param8b;
  std::uint8_t param8c;
  std::uint8_t param8d;
  QuantTable quanttable1;
  QuantTable quanttable2;
};

struct MPEG4FRAMEHEADER final : TypedFrameHeader<4> {
  MPEG4FRAMEHEADER(std::uint64_t codecindex, std::uint64_t offset, std::uint64_t size, bool keyframe,
                   std::uint64_t time, const std::vector<std::uint8_t>& extradata)
      : TypedFrameHeader(codecindex, offset, size, keyframe, time, extradata) {}
};

struct H265FRAMEHEADER final : TypedFrameHeader<5> {
  H265FRAMEHEADER(std::uint64_t codecindex, std::uint64_t offset, std::uint64_t size, bool keyframe, std::uint64_t time,
                  const std::vector<std::uint8_t>& extradata, bool flag, const std::vector<std::uint32_t>& values)
      : TypedFrameHeader(codecindex, offset, size, keyframe, time, extradata), flag(flag), values(values) {}
  bool flag;
  std::vector<std::uint32_t> values;
};

// Metadata and the detector kinds: every frame is a key frame and carries a format number.
template <std::uint8_t kType>
struct FormatFrameHeader final : TypedFrameHeader<kType> {
  FormatFrameHeader(std::uint64_t codecindex, std::uint64_t offset, std::uint64_t size, std::uint64_t time,
                    std::uint16_t format, const std::vector<std::uint8_t>& extradata)
      : TypedFrameHeader<kType>(codecindex, offset, size, true, time, extradata), format(format) {}
  std::uint16_t format;
};

// Audio kinds: every frame is a key frame; nothing beyond the common members.
template <std::uint8_t kType>
struct AudioFrameHeader final : TypedFrameHeader<kType> {
  AudioFrameHeader(std::uint64_t codecindex, std::uint64_t offset, std::uint64_t size, std::uint64_t time,
                   const std::vector<std::uint8_t>& extradata)
      : TypedFrameHeader<kType>(codecindex, offset, size, true, time, extradata) {}
};

using METADATAFRAMEHEADER = FormatFrameHeader<3>;
using OBJECTDETECTORFRAMEHEADER = FormatFrameHeader<6>;
using PCMUFRAMEHEADER = AudioFrameHeader<7>;
using G72632FRAMEHEADER = AudioFrameHeader<8>;
using CORALDETECTORFRAMEHEADER = FormatFrameHeader<9>;
using WHISPERDETECTORFRAMEHEADER = FormatFrameHeader<10>;
using PCMAFRAMEHEADER = AudioFrameHeader<11>;
using AUDIOCLASSIFICATIONFRAMEHEADER = FormatFrameHeader<12>;

}  // namespace file
