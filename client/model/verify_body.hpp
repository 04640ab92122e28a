#pragma once
// Verification of a received message body before any field is read. flatc emits a buffer verifier
// only for a schema file's root type, so every body table goes through this one template instead.
// Stateless functions; a BodyListVerifier belongs to the one thread that decodes its body.
#include <cstddef>
#include <cstdint>
#include <optional>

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

inline bool BodySizeFits(const std::uint8_t* body, std::size_t size) {
  return body != nullptr && size >= kMinBodySize && size < FLATBUFFERS_MAX_BUFFER_SIZE;
}

// True when `body` holds a sound buffer whose root is a Table; no file identifier is expected. Alignment is
// checked relative to `body` (which must itself be 8-byte aligned) for table fields and vector length
// words only: the elements of a vector may still sit misaligned, see utility/flatbuffers_access.hpp.
template <class Table>
bool VerifyBody(const std::uint8_t* body, std::size_t size) {
  if (!BodySizeFits(body, size)) return false;
  flatbuffers::Verifier verifier(body, size, BodyVerifierOptions());
  return verifier.VerifyBuffer<Table>(nullptr);
}

// VerifyBody in pieces, for a body whose root table has one field, a list of tables, and nothing else:
// the root and the list first, then each element just before it is read, while the element's bytes
// are still in the nearest cache (the reader passes this object to ReadTableList as its gate). A long
// reply is then fetched from memory once instead of once to verify and again to read. The checks, their
// limits and their verifier are VerifyBody's, so the body passes exactly when VerifyBody would pass it
// once every element has been seen (VerifyRest after a reader that stopped early).
class BodyListVerifier {
 public:
  template <class Element>
  using List = flatbuffers::Vector<flatbuffers::Offset<Element>>;

  // Verifies the root table and the list's own bytes; `list` is the list, or null when the root has none.
  template <class Root, class Element>
  bool VerifyRoot(const std::uint8_t* body, std::size_t size, flatbuffers::voffset_t field,
                  const List<Element>* (Root::*get)() const, const List<Element>*& list) {
    list = nullptr;
    if (!BodySizeFits(body, size)) return ok_ = false;
    verifier_.emplace(body, size, BodyVerifierOptions());
    const flatbuffers::uoffset_t root = verifier_->VerifyOffset(0);
    if (root == 0) return ok_ = false;
    const auto& table = *reinterpret_cast<const flatbuffers::Table*>(body + root);
    if (!table.VerifyTableStart(*verifier_) || !table.VerifyOffset(*verifier_, field)) return ok_ = false;
    list = (reinterpret_cast<const Root*>(body + root)->*get)();
    return ok_ = verifier_->VerifyVector(list);
  }

  // The gate of ReadTableList: verifies the next element of the list.
  template <class Element>
  bool operator()(const Element& element) {
    ++verified_;
    return ok_ = element.Verify(*verifier_);
  }

  // Verifies the elements after the last one the gate saw; false when any fails.
  template <class Element>
  bool VerifyRest(const List<Element>& list) {
    while (ok_ && verified_ < list.size()) (*this)(*list.Get(verified_));
    return ok_;
  }

  bool Verified() const { return ok_; }

 private:
  std::optional<flatbuffers::Verifier> verifier_;
  flatbuffers::uoffset_t verified_ = 0;
  bool ok_ = false;
};

}  // namespace tavorin::client
