#pragma once
// Verification of a received message body before any field is read. flatc emits a buffer verifier
// only for a schema file's root type, so every body table goes through this one template instead.
#include <cstddef>
#include <cstdint>

#include <flatbuffers/flatbuffers.h>

namespace tavorin::client {

// Root offset, vtable offset and a minimal vtable: nothing shorter can hold a table.
inline constexpr std::size_t kMinBodySize = 12;

inline flatbuffers::Verifier::Options BodyVerifierOptions() {
  flatbuffers::Verifier::Options options;
  options.max_depth = 64;
  options.max_tables = 1000000;
  options.check_alignment = true;
  return options;
}

// True when `body` holds a sound buffer whose root is a Table; no file identifier is expected. Alignment is
// checked relative to `body` (which must itself be 8-byte aligned) for table fields and vector length
// words only: the elements of a vector may still sit misaligned, see utility/flatbuffers_access.hpp.
template <class Table>
bool VerifyBody(const std::uint8_t* body, std::size_t size) {
  if (body == nullptr || size < kMinBodySize || size >= FLATBUFFERS_MAX_BUFFER_SIZE) return false;
  flatbuffers::Verifier verifier(body, size, BodyVerifierOptions());
  return verifier.VerifyBuffer<Table>(nullptr);
}

}  // namespace tavorin::client
