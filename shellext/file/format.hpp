#pragma once
// Byte layout of a recording file (".tvn") and the checks on its buffers.
//
//   offset 0        8 bytes   magic (plain or encrypted index block)
//   offset 8        8 bytes   reserved, ignored
//   offset 16       D bytes   frame data region: one FlatBuffers buffer per frame, found through the index
//   offset 16 + D   N bytes   index block: the index buffer, or its AES-256-CBC ciphertext
//   offset S - 8    8 bytes   N
// All integers outside the buffers are unsigned 64-bit little-endian (read and written with
// boost::endian::load_little_u64 / store_little_u64); D = S - N - 24.
//
// An encrypted index block decrypts (zero IV, key from the pass phrase) to the 8-byte check value
// followed by the index buffer.
#include <cstddef>
#include <cstdint>

#include <flatbuffers/flatbuffers.h>

namespace file {

inline constexpr std::uint64_t kPlainIndexMagic = 0xED0E4C22C9B37170ull;
inline constexpr std::uint64_t kEncryptedIndexMagic = 0x5705648A6BD153AEull;
// First 8 plaintext bytes of every encrypted index block; shows the pass phrase was right. Shared by
// every reader and writer of the format.
inline constexpr std::uint64_t kIndexCheckValue = 0x9E3779B97F4A7C15ull;

inline constexpr std::uint64_t kHeaderSize = 16;  // magic + reserved
inline constexpr std::uint64_t kTrailerSize = 8;  // index length
inline constexpr std::uint64_t kMinFileSize = kHeaderSize + kTrailerSize;
inline constexpr std::uint64_t kCheckValueSize = 8;
inline constexpr std::uint64_t kMinEncryptedIndexBlock = 9;
// Smallest FlatBuffers buffer: root offset, vtable offset and a vtable of two entries.
inline constexpr std::size_t kMinBufferSize = 12;
// Buffers (index and frames) must stay below this size; a frame entry of this size or more is refused.
inline constexpr std::uint64_t kMaxBufferSize = 2147483647;

// A frame entry lies inside a frame data region of region_size bytes.
inline bool FrameEntryInRegion(std::uint64_t offset, std::uint64_t size, std::uint64_t region_size) {
  return offset <= region_size && size <= region_size - offset && size < kMaxBufferSize;
}

// Both verifiers (and the accessors after them) read the buffer in place, so data must be 8-aligned: the
// largest scalar of these schemas is 8 bytes, and FlatBuffers checks alignment relative to the buffer's
// start only, so it would pass a misaligned buffer whose every field is then read misaligned. Such a
// buffer is refused; copy it into aligned memory first (any std::vector's data is).
inline bool AlignedForVerification(const std::uint8_t* data) {
  return reinterpret_cast<std::uintptr_t>(data) % alignof(std::uint64_t) == 0;
}

// The index buffer verifies with root file::schema::Index: at least 12 bytes, no limit on depth, no
// more table visits than a buffer of that size holds offsets (size / 4, which only an index whose
// tables that hold tables are shared can reach), alignment and nested buffers checked, below 2 GiB.
bool VerifyIndexBuffer(const std::uint8_t* data, std::size_t size);

namespace detail {
// Inline: a frame buffer is verified per frame, and the options fold into constants.
inline flatbuffers::Verifier::Options FrameVerifierOptions() {
  flatbuffers::Verifier::Options options;
  options.max_depth = 64;
  options.max_tables = 1000000;
  options.check_alignment = true;
  options.check_nested_flatbuffers = true;
  return options;
}
}  // namespace detail

// A frame buffer verifies with root Table: at least 12 bytes, depth at most 64, at most 1000000 tables,
// alignment and nested buffers checked, below 2 GiB.
template <class Table>
bool VerifyFrameBuffer(const std::uint8_t* data, std::size_t size) {
  if (size < kMinBufferSize || size >= kMaxBufferSize || !AlignedForVerification(data)) return false;
  flatbuffers::Verifier verifier(data, size, detail::FrameVerifierOptions());
  return verifier.VerifyBuffer<Table>(nullptr);
}

}  // namespace file
