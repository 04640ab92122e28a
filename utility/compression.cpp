#include "utility/compression.hpp"

#include <algorithm>

namespace utility {
namespace {

constexpr std::size_t kInitialOutputSize = 4096;

// Resizes `out` to `size`, first telling `before_growth` what the capacity grows by; reserve takes
// exactly that, where resize alone may take more.
void Grow(std::vector<std::uint8_t>& out, std::size_t size, GrowthCheck before_growth) {
  if (size > out.capacity()) {
    if (before_growth) before_growth(size - out.capacity());
    out.reserve(size);
  }
  out.resize(size);
}

}  // namespace

int Compress(z_stream& stream, const void* data, int length, std::vector<std::uint8_t>& out) {
  if (deflateReset(&stream) != Z_OK) return 1;
  if (length < 0 || (data == nullptr && length > 0)) return 2;
  out.resize(deflateBound(&stream, static_cast<uLong>(length)));
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  stream.avail_in = static_cast<uInt>(length);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) return 2;
  out.resize(stream.total_out);
  return 0;
}

int Decompress(z_stream& stream, const void* data, int length, std::vector<std::uint8_t>& out,
               GrowthCheck before_growth) {
  if (inflateReset(&stream) != Z_OK) return 1;
  if (length < 0 || (data == nullptr && length > 0)) return 3;
  if (out.size() < kInitialOutputSize) Grow(out, kInitialOutputSize, before_growth);
  const auto* input = static_cast<const Bytef*>(data);
  for (;;) {
    // Input and output are re-based on the stream's running totals on every round: a resize may have
    // moved the vector's storage, so the output pointer must never be carried over from the last round.
    // The room is capped at the limit so a caller's oversized vector cannot lift it.
    const std::size_t limit = std::min(out.size(), kMaxDecompressedSize);
    stream.next_in = const_cast<Bytef*>(input) + stream.total_in;
    stream.avail_in = static_cast<uInt>(static_cast<uLong>(length) - stream.total_in);
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(limit - stream.total_out);

    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      out.resize(stream.total_out);
      return 0;
    }
    if (result != Z_OK) return 3;
    if (stream.avail_out != 0) return 3;  // the input ended before the stream did
    if (limit >= kMaxDecompressedSize) return 2;
    Grow(out, std::min(out.size() * 2, kMaxDecompressedSize), before_growth);
  }
}

}  // namespace utility
