#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <boost/endian/conversion.hpp>

#include "recording_file_generated.h"
#include "shellext/file/format.hpp"

namespace file {
namespace {

TEST(Format, MagicValuesAreLittleEndian) {
  const std::uint8_t plain[8] = {0x70, 0x71, 0xB3, 0xC9, 0x22, 0x4C, 0x0E, 0xED};
  const std::uint8_t encrypted[8] = {0xAE, 0x53, 0xD1, 0x6B, 0x8A, 0x64, 0x05, 0x57};
  EXPECT_EQ(boost::endian::load_little_u64(plain), kPlainIndexMagic);
  EXPECT_EQ(boost::endian::load_little_u64(encrypted), kEncryptedIndexMagic);
}

TEST(Format, FrameEntryLocation) {
  struct Case {
    std::uint64_t offset, size, region;
    bool in;
  };
  const Case cases[] = {
      {0, 0, 0, true},  // empty region: only offset 0, size 0
      {1, 0, 0, false},
      {100, 0, 100, true},  // offset at the end of the region
      {101, 0, 100, false},
      {40, 60, 100, true},
      {40, 61, 100, false},
      {~0ull, 2, 100, false},  // no wrap-around
      {0, 2147483646, 1ull << 40, true},
      {0, 2147483647, 1ull << 40, false},  // never, however large the region
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameEntryInRegion(c.offset, c.size, c.region), c.in) << c.offset << " " << c.size << " " << c.region;
  }
}

TEST(Format, IndexBufferVerification) {
  flatbuffers::FlatBufferBuilder fbb;
  fbb.Finish(schema::CreateIndex(fbb, fbb.CreateVector(std::vector<flatbuffers::Offset<schema::Device>>{})));
  const std::vector<std::uint8_t> good(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
  EXPECT_TRUE(VerifyIndexBuffer(good.data(), good.size()));
  EXPECT_FALSE(VerifyIndexBuffer(good.data(), 0));
  EXPECT_FALSE(VerifyIndexBuffer(good.data(), 11));
  std::vector<std::uint8_t> bad = good;
  bad[0] = 0xF0;  // root offset outside the buffer
  EXPECT_FALSE(VerifyIndexBuffer(bad.data(), bad.size()));
  const std::vector<std::uint8_t> zeros(12, 0);
  EXPECT_FALSE(VerifyIndexBuffer(zeros.data(), zeros.size()));
}

TEST(Format, VerifiersRefuseABufferThatIsNot8Aligned) {
  // 8-byte scalars (a device token, a frame time) inside. The library checks alignment relative to the
  // buffer's start only, so it would pass such a buffer at 1 or 4 mod 8, and every read of it would be a
  // misaligned load (which FlatBuffers hides from the sanitizers).
  flatbuffers::FlatBufferBuilder index;
  index.Finish(schema::CreateIndex(index, index.CreateVector(std::vector{schema::CreateDevice(index, ~0ull)})));
  flatbuffers::FlatBufferBuilder frame;
  frame.Finish(schema::CreateH264Frame(frame, 7, true, ~0ull, 0, 0, frame.CreateVector(std::vector<std::uint8_t>(3))));
  for (const std::size_t shift : {0, 1, 4, 8}) {
    std::vector<std::uint8_t> storage(index.GetSize() + frame.GetSize() + 16);
    std::uint8_t* at = storage.data() + shift;
    const bool aligned = shift % 8 == 0;
    std::memcpy(at, index.GetBufferPointer(), index.GetSize());
    EXPECT_EQ(VerifyIndexBuffer(at, index.GetSize()), aligned) << shift;
    std::memcpy(at, frame.GetBufferPointer(), frame.GetSize());
    EXPECT_EQ(VerifyFrameBuffer<schema::H264Frame>(at, frame.GetSize()), aligned) << shift;
  }
}

TEST(Format, IndexBufferAcceptsMoreThanAMillionTables) {
  // One index table and a million device entries (all referring to one device table, which the verifier
  // counts each time): more tables than a frame buffer (or FlatBuffers' default verifier) accepts.
  flatbuffers::FlatBufferBuilder fbb(8u << 20);
  const std::vector<flatbuffers::Offset<schema::Device>> devices(1000000, schema::CreateDevice(fbb, 1));
  fbb.Finish(schema::CreateIndex(fbb, fbb.CreateVector(devices)));
  EXPECT_TRUE(VerifyIndexBuffer(fbb.GetBufferPointer(), fbb.GetSize()));
  flatbuffers::Verifier defaults(fbb.GetBufferPointer(), fbb.GetSize());
  EXPECT_FALSE(defaults.VerifyBuffer<schema::Index>(nullptr));
}

TEST(Format, IndexBufferWhoseTablesAreSharedOverAndOverIsRefused) {
  // kFanOut offsets at each level, all to one table: a few hundred bytes that would make the verifier
  // visit kFanOut^4 tables (a fan-out of 1000, some 16 KB, would keep it busy for hours).
  constexpr std::size_t kFanOut = 20;
  flatbuffers::FlatBufferBuilder fbb;
  const auto codec = schema::CreateCodecIndex(fbb, 1, 3);
  const auto track = schema::CreateTrack(fbb, 1, 0, fbb.CreateVector(std::vector(kFanOut, codec)));
  const auto recording = schema::CreateRecording(fbb, 1, 0, 0, fbb.CreateVector(std::vector(kFanOut, track)));
  const auto device = schema::CreateDevice(fbb, 1, 0, 0, 0, fbb.CreateVector(std::vector(kFanOut, recording)));
  fbb.Finish(schema::CreateIndex(fbb, fbb.CreateVector(std::vector(kFanOut, device))));
  ASSERT_LT(fbb.GetSize(), 1024u);
  EXPECT_FALSE(VerifyIndexBuffer(fbb.GetBufferPointer(), fbb.GetSize()));
  // Well formed otherwise: only the number of visits is refused.
  flatbuffers::Verifier::Options unlimited;
  unlimited.max_tables = ~flatbuffers::uoffset_t{0};
  flatbuffers::Verifier verifier(fbb.GetBufferPointer(), fbb.GetSize(), unlimited);
  EXPECT_TRUE(verifier.VerifyBuffer<schema::Index>(nullptr));
}

}  // namespace
}  // namespace file
