#include "shellext/file/format.hpp"

#include <limits>

#include "recording_file_generated.h"

namespace file {

bool VerifyIndexBuffer(const std::uint8_t* data, std::size_t size) {
  // The verifier asserts on buffers of 2 GiB or more, so those are refused before it sees them.
  if (size < kMinBufferSize || size >= kMaxBufferSize || !AlignedForVerification(data)) return false;
  flatbuffers::Verifier::Options options;
  options.max_depth = std::numeric_limits<flatbuffers::uoffset_t>::max();
  // Every table is reached through a 4-byte offset of its own, so an index in which no table is reached
  // twice never visits more than size / 4 tables, however large it is. Without this bound an index of a
  // few kilobytes whose tables refer to one shared table at each level makes the verifier visit that
  // table billions of times (and the read cannot be cancelled while it verifies).
  options.max_tables = static_cast<flatbuffers::uoffset_t>(size / 4);
  options.check_alignment = true;
  options.check_nested_flatbuffers = true;
  flatbuffers::Verifier verifier(data, size, options);
  return verifier.VerifyBuffer<schema::Index>(nullptr);
}

}  // namespace file
