#pragma once
// Verification of a received message body before any field is read. flatc emits a buffer verifier
// only for a schema file's root type, so every body table goes through this one template instead.
// Stateless functions; a BodyListVerifier belongs to the one thread that decodes its body.
//
// The FlatBuffers verifier checks a table again for every offset that names it, and with it every text
// of the table's text lists: a list of N offsets to one table that lists M texts costs N x M although
// the body holds N + M offsets. So the verifier runs only on a body whose verification is known to stay
// within a multiple of its size: VerificationWork first walks the body along the schema's type tables,
// counting each table it reaches and each entry of a text list, and stops at the limit.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// How many tables and text-list entries the verification of a body of `body_bytes` may visit. Without a
// table reached twice, each visit stands for an offset of its own in the body (the root offset, a field
// or a list entry: 4 bytes each), so a body's own tree never passes body_bytes / 4. The base keeps this
// limit from refusing what the decoding budget would let through: every visit decodes to at least 32
// bytes (a record, or a text in a list), and 32 x the base is the budget's base.
inline constexpr std::size_t kVerifiedVisitsBase = 131072;
constexpr std::uint64_t VerificationLimit(std::uint64_t body_bytes) { return body_bytes / 4 + kVerifiedVisitsBase; }

// The failure text of a body whose verification would pass its limit; `what` names the body's table.
std::string VerificationLimitText(std::string_view what, std::uint64_t body_bytes);

enum class Verification {
  kPassed,
  kFailed,       // the body is no sound buffer of its table
  kTooMuchWork,  // verifying it would visit more than VerificationLimit: it is refused unverified
};

// The walk that counts a body's verification work ahead of the verifier, over the tables' type tables
// (flatc --reflect-types). It follows every table field and table-list entry the verifier follows, as
// the verifier does (an offset it cannot follow is one the verifier refuses too), and counts one visit
// per table and per entry of a text list; the other fields cost the verifier a fixed amount per table.
// Alignment and everything that is not an offset is left to the verifier.
class VerificationWork {
 public:
  VerificationWork(const std::uint8_t* body, std::size_t size)
      : body_(body), size_(size), left_(VerificationLimit(size)) {}

  // Counts the table at byte `table` of the body (at nesting depth `depth`, the root's 1) and everything
  // below it; `follow` false counts the table alone. kFailed: an offset the verifier would refuse.
  Verification Table(const flatbuffers::TypeTable& type, std::size_t table, unsigned depth, bool follow = true);
  // Counts the root table and everything below it.
  Verification Root(const flatbuffers::TypeTable& type);

 private:
  Verification Visits(std::uint64_t count);
  // The table that the offset at byte `at` names, or nullopt when the verifier would refuse the offset.
  std::optional<std::size_t> Follow(std::size_t at) const;
  // The entry count of the list at byte `at`, entries of 4 bytes, or nullopt when it does not fit.
  std::optional<std::uint32_t> ListLength(std::size_t at) const;

  const std::uint8_t* body_;
  std::size_t size_;
  std::uint64_t left_;
};

// Verifies `body` as a buffer whose root is a Table; no file identifier is expected. Alignment is checked
// relative to `body` (which must itself be 8-byte aligned) for table fields and vector length words only:
// the elements of a vector may still sit misaligned, see utility/flatbuffers_access.hpp.
template <class Table>
Verification CheckBody(const std::uint8_t* body, std::size_t size) {
  if (!BodySizeFits(body, size)) return Verification::kFailed;
  if (const Verification work = VerificationWork(body, size).Root(*Table::MiniReflectTypeTable());
      work != Verification::kPassed) {
    return work;
  }
  flatbuffers::Verifier verifier(body, size, BodyVerifierOptions());
  return verifier.VerifyBuffer<Table>(nullptr) ? Verification::kPassed : Verification::kFailed;
}

// True when CheckBody passes the body.
template <class Table>
bool VerifyBody(const std::uint8_t* body, std::size_t size) {
  return CheckBody<Table>(body, size) == Verification::kPassed;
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
    body_ = body;
    work_.emplace(body, size);
    verifier_.emplace(body, size, BodyVerifierOptions());
    const flatbuffers::uoffset_t root = verifier_->VerifyOffset(0);
    if (root == 0) return ok_ = false;
    if (!Counted(work_->Table(*Root::MiniReflectTypeTable(), root, 1, /*follow=*/false))) return false;
    const auto& table = *reinterpret_cast<const flatbuffers::Table*>(body + root);
    if (!table.VerifyTableStart(*verifier_) || !table.VerifyOffset(*verifier_, field)) return ok_ = false;
    list = (reinterpret_cast<const Root*>(body + root)->*get)();
    return ok_ = verifier_->VerifyVector(list);
  }

  // The gate of ReadTableList: verifies the next element of the list, once its work is counted.
  template <class Element>
  bool operator()(const Element& element) {
    ++verified_;
    const auto at = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(&element) - body_);
    if (!Counted(work_->Table(*Element::MiniReflectTypeTable(), at, 2))) return false;
    return ok_ = element.Verify(*verifier_);
  }

  // Verifies the elements after the last one the gate saw; false when any fails.
  template <class Element>
  bool VerifyRest(const List<Element>& list) {
    while (ok_ && verified_ < list.size()) (*this)(*list.Get(verified_));
    return ok_;
  }

  bool Verified() const { return ok_; }
  // Whether the body failed for passing its verification limit (it is then not Verified either).
  bool TooMuchWork() const { return too_much_work_; }

 private:
  bool Counted(Verification work) {
    too_much_work_ = work == Verification::kTooMuchWork;
    return ok_ = work == Verification::kPassed;
  }

  const std::uint8_t* body_ = nullptr;
  std::optional<VerificationWork> work_;
  std::optional<flatbuffers::Verifier> verifier_;
  flatbuffers::uoffset_t verified_ = 0;
  bool ok_ = false;
  bool too_much_work_ = false;
};

}  // namespace tavorin::client
