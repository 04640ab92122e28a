// The count of a body's verification work (see VerificationWork in verify_body.hpp).
#include "client/model/verify_body.hpp"

#include <cstdint>

#include <boost/endian/conversion.hpp>

namespace tavorin::client {

std::string VerificationLimitText(std::string_view what, std::uint64_t body_bytes) {
  return std::string(what) + " verification visits more than " + std::to_string(VerificationLimit(body_bytes)) +
         " tables and listed texts, the limit for a body of " + std::to_string(body_bytes) + " bytes";
}

Verification VerificationWork::Visits(std::uint64_t count) {
  if (count > left_) return Verification::kTooMuchWork;
  left_ -= count;
  return Verification::kPassed;
}

// The checks are the verifier's own for an offset and the table it names (VerifyOffset, then
// VerifyTableStart for the table's first word), so a body this walk refuses the verifier refuses too.
std::optional<std::size_t> VerificationWork::Follow(std::size_t at) const {
  if (size_ < 4 || at > size_ - 4) return std::nullopt;
  const std::uint32_t offset = boost::endian::load_little_u32(body_ + at);
  if (offset == 0 || offset > static_cast<std::uint32_t>(INT32_MAX) || offset >= size_ - at) return std::nullopt;
  return at + offset;
}

std::optional<std::uint32_t> VerificationWork::ListLength(std::size_t at) const {
  if (size_ < 4 || at > size_ - 4) return std::nullopt;
  const std::uint32_t length = boost::endian::load_little_u32(body_ + at);
  if ((size_ - at - 4) / 4 < length) return std::nullopt;
  return length;
}

Verification VerificationWork::Root(const flatbuffers::TypeTable& type) {
  const auto root = Follow(0);
  if (!root) return Verification::kFailed;
  return Table(type, *root, 1);
}

Verification VerificationWork::Table(const flatbuffers::TypeTable& type, std::size_t table, unsigned depth,
                                     bool follow) {
  // One visit for the table itself, counted before its parts, as the verifier counts it on entry.
  if (const Verification v = Visits(1); v != Verification::kPassed) return v;
  if (depth > BodyVerifierOptions().max_depth || size_ < 4 || table > size_ - 4) return Verification::kFailed;
  // Its vtable: a signed offset back (or forward) from the table, then the vtable's even size.
  const std::size_t vtable = table - static_cast<std::size_t>(boost::endian::load_little_s32(body_ + table));
  if (vtable > size_ - 2) return Verification::kFailed;
  const std::size_t vtable_size = boost::endian::load_little_u16(body_ + vtable);
  if ((vtable_size & 1) != 0 || vtable_size >= size_ || vtable > size_ - vtable_size) return Verification::kFailed;
  if (!follow || type.st != flatbuffers::ST_TABLE) return Verification::kPassed;

  for (std::size_t i = 0; i < type.num_elems; ++i) {
    const flatbuffers::TypeCode code = type.type_codes[i];
    const bool text = code.base_type == flatbuffers::ET_STRING;
    const flatbuffers::TypeTable* element = code.base_type == flatbuffers::ET_SEQUENCE && code.sequence_ref >= 0
                                                ? type.type_refs[code.sequence_ref]()
                                                : nullptr;
    const bool nested = element != nullptr && element->st == flatbuffers::ST_TABLE;
    // Scalars, structs, single texts and lists of scalars or structs cost the verifier the same for every
    // visit of the table, whatever they hold: nothing to count. (The protocol has no unions.)
    if (!nested && !(text && code.is_repeating)) continue;
    const std::size_t slot = flatbuffers::FieldIndexToOffset(static_cast<flatbuffers::voffset_t>(i));
    if (slot >= vtable_size) continue;  // absent: the vtable ends before the field
    const std::size_t field = boost::endian::load_little_u16(body_ + vtable + slot);
    if (field == 0) continue;
    const auto target = Follow(table + field);
    if (!target) return Verification::kFailed;
    if (!code.is_repeating) {
      if (const Verification v = Table(*element, *target, depth + 1); v != Verification::kPassed) return v;
      continue;
    }
    const auto length = ListLength(*target);
    if (!length) return Verification::kFailed;
    if (text) {
      if (const Verification v = Visits(*length); v != Verification::kPassed) return v;
      continue;
    }
    // A list entry is followed as the verifier follows it: unchecked, then the table's start is checked.
    for (std::uint32_t k = 0; k < *length; ++k) {
      const std::size_t entry = *target + 4 + std::size_t{4} * k;
      const std::size_t named = entry + boost::endian::load_little_u32(body_ + entry);
      if (const Verification v = Table(*element, named, depth + 1); v != Verification::kPassed) return v;
    }
  }
  return Verification::kPassed;
}

}  // namespace tavorin::client
