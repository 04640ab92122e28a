#pragma once
// Reading strings and vectors out of verified FlatBuffers tables into owned values, for every schema
// (the server protocol, the recording file, the fake peers). Stateless; callable from any thread on a
// buffer that no one modifies meanwhile.
//
// The verifier checks a vector's length word for 4-byte alignment only, never its elements: a server may
// place the data of a [ulong] or of a vector of 8- or 16-byte structs at 4 mod 8. Such elements are
// therefore never read in place (that would be a misaligned load) but copied out byte for byte.
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <flatbuffers/flatbuffers.h>

namespace utility {

using StringList = flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>;

// An absent string reads as empty.
inline std::string Text(const flatbuffers::String* s) { return s ? std::string(s->data(), s->size()) : std::string(); }

// An absent list reads as empty. Out is any container of std::string with reserve and push_back.
template <class Out = std::vector<std::string>>
Out Texts(const StringList* list) {
  Out out;
  if (!list) return out;
  out.reserve(list->size());
  for (const auto* s : *list) out.push_back(Text(s));
  return out;
}

// The element stored in a vector: flatc's vectors of structs are declared over `const Struct*`.
template <class Wire>
using VectorElement = std::remove_cv_t<std::remove_pointer_t<Wire>>;

// Copies the elements of a vector of scalars or structs (Wire) into `out` as Native values of the same
// size and byte layout, whatever the alignment of the vector's data. An absent vector gives an empty list.
template <class Native, class Wire, class Out>
void CopyElements(const flatbuffers::Vector<Wire>* vector, Out& out) {
  using Element = VectorElement<Wire>;
  static_assert(sizeof(Native) == sizeof(Element) && std::is_trivially_copyable_v<Native> &&
                std::is_trivially_copyable_v<Element>);
  static_assert(FLATBUFFERS_LITTLEENDIAN || sizeof(Element) == 1, "the wire's data is little-endian");
  out.clear();
  if (vector == nullptr || vector->size() == 0) return;
  out.resize(vector->size());
  std::memcpy(static_cast<void*>(out.data()), vector->Data(), vector->size() * sizeof(Element));
}

// Calls fn(element) with an aligned copy of each element of a vector of scalars or structs, in order.
template <class Wire, class Fn>
void ForEachElement(const flatbuffers::Vector<Wire>* vector, Fn&& fn) {
  using Element = VectorElement<Wire>;
  static_assert(std::is_trivially_copyable_v<Element>);
  static_assert(FLATBUFFERS_LITTLEENDIAN || sizeof(Element) == 1, "the wire's data is little-endian");
  if (vector == nullptr) return;
  const auto* data = vector->Data();
  for (flatbuffers::uoffset_t i = 0; i < vector->size(); ++i) {
    Element element;
    std::memcpy(static_cast<void*>(&element), data + i * sizeof(Element), sizeof(Element));
    fn(element);
  }
}

}  // namespace utility
