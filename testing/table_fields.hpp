#pragma once
// Which fields a FlatBuffers table stores, by field id: for the tests that check request bodies field
// by field, independent of the generated accessors. Stateless; callable from any thread.
#include <vector>

#include <flatbuffers/flatbuffers.h>

namespace testing_support {

// The vtable offset of field `id`.
constexpr flatbuffers::voffset_t FieldSlot(int id) { return static_cast<flatbuffers::voffset_t>(4 + 2 * id); }

// The ids of the fields that a table stores, in ascending order, read from its vtable (every generated
// table is a flatbuffers::Table underneath).
template <class T>
std::vector<int> StoredFieldIds(const T& typed) {
  const auto& table = reinterpret_cast<const flatbuffers::Table&>(typed);
  const int vtable_size = flatbuffers::ReadScalar<flatbuffers::voffset_t>(table.GetVTable());
  std::vector<int> ids;
  for (int id = 0; FieldSlot(id) < vtable_size; ++id) {
    if (table.CheckField(FieldSlot(id))) ids.push_back(id);
  }
  return ids;
}
template <class T>
std::vector<int> StoredFieldIds(const T* typed) {
  return StoredFieldIds(*typed);
}

}  // namespace testing_support
