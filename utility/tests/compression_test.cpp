#include "utility/compression.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// zlib streams made by python3's zlib module (an independent encoder):
//   python3 -c "import zlib; print(zlib.compress(b'hello zlib').hex())"
const Bytes kHello = {0x78, 0x9c, 0xcb, 0x48, 0xcd, 0xc9, 0xc9, 0x57, 0xa8,
                      0xca, 0xc9, 0x4c, 0x02, 0x00, 0x15, 0x95, 0x03, 0xe6};
//   python3 -c "import zlib; print(zlib.compress(b'tavorin-' * 3000).hex())"   (24,000 bytes inflated)
const Bytes kRepeated = {0x78, 0x9c, 0xed, 0xc5, 0xb1, 0x0d, 0x00, 0x20, 0x08, 0x00, 0xb0, 0x8b, 0x38, 0xca,
                         0x91, 0x05, 0x12, 0x43, 0xb8, 0xdf, 0x43, 0x6c, 0x97, 0xce, 0xd9, 0xbe, 0x59, 0x31,
                         0xb6, 0x6d, 0xdb, 0xb6, 0x6d, 0xdb, 0xb6, 0x6d, 0xdb, 0xb6, 0x6d, 0xdb, 0xb6, 0x6d,
                         0xdb, 0xb6, 0x6d, 0xdb, 0xb6, 0x6d, 0xdb, 0xb6, 0x6d, 0xdb, 0xb6, 0x6d, 0xdb, 0xb6,
                         0x6d, 0xdb, 0xb6, 0x6d, 0xdb, 0xb6, 0xfd, 0xf9, 0x0f, 0x91, 0x1a, 0x5c, 0xac};
// A valid zlib header followed by 62 random bytes (random.Random(7)); python3's zlib.decompress rejects it
// with "invalid code lengths set".
const Bytes kGarbageAfterHeader = {0x78, 0x9c, 0xa5, 0x4d, 0xca, 0x18, 0x25, 0x30, 0xbb, 0x1d, 0x6d, 0x13, 0x2c,
                                   0xde, 0xd6, 0x23, 0x7b, 0x2e, 0xd9, 0x1e, 0x3f, 0x72, 0x1f, 0xcb, 0x19, 0x71,
                                   0x17, 0x44, 0x94, 0xd6, 0x49, 0x3c, 0x9d, 0x5c, 0x34, 0x60, 0xbe, 0x31, 0x20,
                                   0x1e, 0x69, 0xfe, 0xda, 0xa0, 0xee, 0xe8, 0xb9, 0x99, 0x7f, 0x5c, 0x7c, 0x29,
                                   0x99, 0xfd, 0xaf, 0xe5, 0x93, 0x25, 0x3c, 0xd6, 0x54, 0xaf, 0x4d, 0xfa};
// 64 bytes of random.Random(20261213); python3's zlib.decompress: "incorrect header check".
const Bytes kRandom = {0x91, 0xb5, 0x92, 0xf0, 0xed, 0x3d, 0x0a, 0xb0, 0x6b, 0xa2, 0x3a, 0x19, 0x04, 0x1d, 0x34, 0x6b,
                       0xb3, 0x12, 0x8b, 0x22, 0x43, 0x05, 0xd5, 0x24, 0xae, 0x39, 0x75, 0x3d, 0x07, 0x61, 0xd6, 0x6b,
                       0x3a, 0x09, 0x1f, 0xc8, 0x91, 0xad, 0x84, 0x50, 0x02, 0x31, 0x04, 0xfd, 0x21, 0xa2, 0x2c, 0xcc,
                       0x29, 0xd9, 0x64, 0x45, 0xde, 0x16, 0x80, 0xeb, 0xd2, 0x7a, 0xd2, 0xc5, 0xba, 0x87, 0xf3, 0xbc};

std::string RepeatedText() {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "tavorin-";
  return text;
}

int Inflate(z_stream& stream, const Bytes& data, Bytes& out, std::size_t length) {
  return utility::Decompress(stream, data.data(), static_cast<int>(length), out);
}

class CompressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(inflateInit(&inflater_), Z_OK);
    ASSERT_EQ(deflateInit(&deflater_, Z_DEFAULT_COMPRESSION), Z_OK);
  }
  void TearDown() override {
    inflateEnd(&inflater_);
    deflateEnd(&deflater_);
  }

  // A zlib stream of `size` zero bytes, made with zlib's one-shot compress2 rather than the wrapper.
  static Bytes ZlibOfZeros(std::size_t size) {
    const Bytes zeros(size, 0);
    uLongf length = compressBound(static_cast<uLong>(size));
    Bytes packed(length);
    EXPECT_EQ(compress2(packed.data(), &length, zeros.data(), static_cast<uLong>(size), 9), Z_OK);
    packed.resize(length);
    return packed;
  }

  z_stream inflater_{};
  z_stream deflater_{};
};

TEST_F(CompressionTest, InflatesAStreamOfAnotherEncoder) {
  Bytes out;
  ASSERT_EQ(Inflate(inflater_, kHello, out, kHello.size()), 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), "hello zlib");
}

TEST_F(CompressionTest, GrowsTheOutputAndReusesStreamAndVector) {
  const std::string expected = RepeatedText();
  Bytes out;
  // 24,000 bytes take the vector through 4096, 8192, 16384 and 32768 bytes; every growth moves the storage.
  ASSERT_EQ(Inflate(inflater_, kRepeated, out, kRepeated.size()), 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), expected);

  // The same stream and vector serve the next bodies, small after large and after a failure.
  ASSERT_EQ(Inflate(inflater_, kHello, out, kHello.size()), 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), "hello zlib");
  EXPECT_EQ(Inflate(inflater_, kRandom, out, kRandom.size()), 3);
  ASSERT_EQ(Inflate(inflater_, kRepeated, out, kRepeated.size()), 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), expected);
}

// What each growth adds is told before it is taken, so that a budget can count the capacity held.
std::vector<std::size_t> growths;

TEST_F(CompressionTest, TellsEachGrowthOfTheCapacityBeforeItIsTaken) {
  Bytes out;
  growths.clear();
  const auto record = [](std::size_t added) { growths.push_back(added); };
  ASSERT_EQ(utility::Decompress(inflater_, kRepeated.data(), static_cast<int>(kRepeated.size()), out, record), 0);
  EXPECT_EQ(out.size(), 24000u);
  // 0 -> 4096 -> 8192 -> 16384 -> 32768: the capacity held is what was told.
  EXPECT_EQ(growths, (std::vector<std::size_t>{4096, 4096, 8192, 16384}));
  EXPECT_EQ(out.capacity(), 32768u);

  // A vector that already has the room grows nothing.
  growths.clear();
  ASSERT_EQ(utility::Decompress(inflater_, kRepeated.data(), static_cast<int>(kRepeated.size()), out, record), 0);
  EXPECT_TRUE(growths.empty());

  // A check that refuses a growth stops the inflation before the room is taken; the stream serves again.
  Bytes small;
  const auto refuse_past_8k = [](std::size_t added) {
    if (added > 4096) throw std::length_error("over budget");
  };
  EXPECT_THROW(
      utility::Decompress(inflater_, kRepeated.data(), static_cast<int>(kRepeated.size()), small, refuse_past_8k),
      std::length_error);
  EXPECT_EQ(small.capacity(), 8192u);
  ASSERT_EQ(utility::Decompress(inflater_, kHello.data(), static_cast<int>(kHello.size()), small, refuse_past_8k), 0);
  EXPECT_EQ(std::string(small.begin(), small.end()), "hello zlib");
}

TEST_F(CompressionTest, RejectsTruncatedAndCorruptInput) {
  Bytes out;
  const std::pair<const Bytes*, std::size_t> cases[] = {
      {&kHello, kHello.size() - 4},        // checksum missing
      {&kHello, 9},                        // cut inside the deflate data
      {&kHello, 0},                        // nothing at all
      {&kRepeated, kRepeated.size() - 1},  // large body, one byte short
      {&kRandom, kRandom.size()},          // random bytes
      {&kGarbageAfterHeader, kGarbageAfterHeader.size()},
  };
  for (const auto& [data, length] : cases) {
    EXPECT_EQ(Inflate(inflater_, *data, out, length), 3) << length << " of " << data->size() << " bytes";
  }
  Bytes corrupt_checksum = kHello;
  corrupt_checksum.back() ^= 1;
  EXPECT_EQ(Inflate(inflater_, corrupt_checksum, out, corrupt_checksum.size()), 3);
  EXPECT_EQ(utility::Decompress(inflater_, kHello.data(), -1, out), 3);
}

TEST_F(CompressionTest, StopsAtThirtyTwoMebibytes) {
  Bytes out;
  const Bytes exact = ZlibOfZeros(utility::kMaxDecompressedSize);
  ASSERT_EQ(Inflate(inflater_, exact, out, exact.size()), 0);
  EXPECT_EQ(out.size(), utility::kMaxDecompressedSize);

  const Bytes bomb = ZlibOfZeros(utility::kMaxDecompressedSize + 1);
  out.clear();
  EXPECT_EQ(Inflate(inflater_, bomb, out, bomb.size()), 2);
  EXPECT_EQ(out.size(), utility::kMaxDecompressedSize);

  // A caller's vector that is already larger than the limit does not lift it.
  out.assign(utility::kMaxDecompressedSize + 4096, 0);
  EXPECT_EQ(Inflate(inflater_, bomb, out, bomb.size()), 2);
}

TEST_F(CompressionTest, CompressOutputInflatesWithZlib) {
  const std::string text = RepeatedText() + "tail";
  Bytes packed{9, 9, 9};
  ASSERT_EQ(utility::Compress(deflater_, text.data(), static_cast<int>(text.size()), packed), 0);
  EXPECT_LT(packed.size(), text.size() / 10);

  // Checked with zlib's one-shot uncompress, independent of the inflate wrapper.
  Bytes plain(text.size());
  uLongf length = static_cast<uLongf>(plain.size());
  ASSERT_EQ(uncompress(plain.data(), &length, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  EXPECT_EQ(std::string(plain.begin(), plain.begin() + static_cast<long>(length)), text);

  // The stream is reset on every call, so a second body comes out on its own.
  ASSERT_EQ(utility::Compress(deflater_, "", 0, packed), 0);
  Bytes out;
  ASSERT_EQ(utility::Decompress(inflater_, packed.data(), static_cast<int>(packed.size()), out), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(utility::Compress(deflater_, "x", -1, packed), 2);
}

TEST_F(CompressionTest, UninitialisedStreamFailsTheReset) {
  z_stream fresh{};
  Bytes out;
  EXPECT_EQ(Inflate(fresh, kHello, out, kHello.size()), 1);
  EXPECT_EQ(utility::Compress(fresh, "x", 1, out), 1);
}

}  // namespace
