#include "shellext/file/format.hpp"

#include <limits>

#include "recording_file_generated.h"

namespace file {

namespace detail {
flatbuffers::Verifier::Options FrameVerifierOptions() {
  flatbuffers::Verifier::Options options;
  options.max_depth = 64;
  options.max_tables = 1000000;
  options.check_alignment = true;
  options.check_nested_flatbuffers = true;
  return options;
}
}  // namespace detail

bool VerifyIndexBuffer(const std::uint8_t* data, std::size_t size) {
  // The verifier asserts on buffers of 2 GiB or more, so those are refused before it sees them.
  if (size < kMinBufferSize || size >= kMaxBufferSize) return false;
  flatbuffers::Verifier::Options options;
  options.max_depth = std::numeric_limits<flatbuffers::uoffset_t>::max();
  options.max_tables = std::numeric_limits<flatbuffers::uoffset_t>::max();
  options.check_alignment = true;
  options.check_nested_flatbuffers = true;
  flatbuffers::Verifier verifier(data, size, options);
  return verifier.VerifyBuffer<schema::Index>(nullptr);
}

}  // namespace file
