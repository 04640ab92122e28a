#pragma once
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace utility {

// The largest body that Decompress produces.
inline constexpr std::size_t kMaxDecompressedSize = 0x2000000;

// The stream is owned and initialised by the caller (deflateInit / inflateInit) and reset on every call.
int Compress(z_stream& stream, const void* data, int length, std::vector<std::uint8_t>& out);
// Decompress grows `out` as the body needs, doubling it; `before_growth`, when given, is told the bytes
// each growth adds to the vector's capacity before they are taken, so that a caller can charge them to a
// budget (and stop the growth by throwing: `out` then keeps what it held and the stream is reset by the
// next call).
using GrowthCheck = void (*)(std::size_t added_bytes);
int Decompress(z_stream& stream, const void* data, int length, std::vector<std::uint8_t>& out,
               GrowthCheck before_growth = nullptr);

}  // namespace utility
