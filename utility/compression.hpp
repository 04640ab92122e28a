#pragma once
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace utility {

// The largest body that Decompress produces.
inline constexpr std::size_t kMaxDecompressedSize = 0x2000000;

// The stream is owned and initialised by the caller (deflateInit / inflateInit) and reset on every call.
int Compress(z_stream& stream, const void* data, int length, std::vector<std::uint8_t>& out);
int Decompress(z_stream& stream, const void* data, int length, std::vector<std::uint8_t>& out);

}  // namespace utility
