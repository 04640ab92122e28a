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
  FRAMEHEADER(std::uint64_t codecindex_, std::uint64_t offset_, std::uint64_t size_, bool keyframe_,
              std::uint64_t time_, const std::vector<std::uint8_t>& extradata_)
      : codecindex(codecindex_),
        offset(offset_),
        size(size_),
        keyframe(keyframe_),
        time(time_),
        extradata(extradata_) {}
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
  H264FRAMEHEADER(std::uint64_t codecindex_, std::uint64_t offset_, std::uint64_t size_, bool keyframe_,
                  std::uint64_t time_, const std::vector<std::uint8_t>& extradata_,
                  const std::vector<std::uint32_t>& values_)
      : TypedFrameHeader(codecindex_, offset_, size_, keyframe_, time_, extradata_), values(values_) {}
  std::vector<std::uint32_t> values;
};

struct JPEGFRAMEHEADER final : TypedFrameHeader<2> {
  JPEGFRAMEHEADER(std::uint64_t codecindex_, std::uint64_t offset_, std::uint64_t size_, std::uint64_t time_,
                  const std::vector<std::uint8_t>& extradata_, std::uint16_t param16_, std::uint32_t param32_,
                  std::uint8_t param8a_, std::uint8_t param8b_, std::uint8_t param8c_, std::uint8_t param8d_,
                  const QuantTable& quanttable1_, const QuantTable& quanttable2_)
      : TypedFrameHeader(codecindex_, offset_, size_, true, time_, extradata_),
        param16(param16_),
        param32(param32_),
        param8a(param8a_),
        param8b(param8b_),
        param8c(param8c_),
        param8d(param8d_),
        quanttable1(quanttable1_),
        quanttable2(quanttable2_) {}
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
  MPEG4FRAMEHEADER(std::uint64_t codecindex_, std::uint64_t offset_, std::uint64_t size_, bool keyframe_,
                   std::uint64_t time_, const std::vector<std::uint8_t>& extradata_)
      : TypedFrameHeader(codecindex_, offset_, size_, keyframe_, time_, extradata_) {}
};

struct H265FRAMEHEADER final : TypedFrameHeader<5> {
  H265FRAMEHEADER(std::uint64_t codecindex_, std::uint64_t offset_, std::uint64_t size_, bool keyframe_,
                  std::uint64_t time_, const std::vector<std::uint8_t>& extradata_, bool flag_,
                  const std::vector<std::uint32_t>& values_)
      : TypedFrameHeader(codecindex_, offset_, size_, keyframe_, time_, extradata_), flag(flag_), values(values_) {}
  bool flag;
  std::vector<std::uint32_t> values;
};

// Metadata and the detector kinds: every frame is a key frame and carries a format number.
template <std::uint8_t kType>
struct FormatFrameHeader final : TypedFrameHeader<kType> {
  FormatFrameHeader(std::uint64_t codecindex_, std::uint64_t offset_, std::uint64_t size_, std::uint64_t time_,
                    std::uint16_t format_, const std::vector<std::uint8_t>& extradata_)
      : TypedFrameHeader<kType>(codecindex_, offset_, size_, true, time_, extradata_), format(format_) {}
  std::uint16_t format;
};

// Audio kinds: every frame is a key frame; nothing beyond the common members.
template <std::uint8_t kType>
struct AudioFrameHeader final : TypedFrameHeader<kType> {
  AudioFrameHeader(std::uint64_t codecindex_, std::uint64_t offset_, std::uint64_t size_, std::uint64_t time_,
                   const std::vector<std::uint8_t>& extradata_)
      : TypedFrameHeader<kType>(codecindex_, offset_, size_, true, time_, extradata_) {}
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
