#pragma once
// The one engine between the client's native records and the protocol's FlatBuffers tables. A record
// declares once (a TableMap specialisation, see records.hpp) which member fills which table field; the
// reader (verified table -> record), the required-field check, the builder (record -> table) and the
// list builders all come from that declaration. Stateless: callable from any thread, each call on its
// own builder or on a buffer that no one modifies meanwhile.
//
// Building keeps the protocol's order rules, so the bytes match what the server's own builders write:
// - every part of a table exists before the table starts: first the element tables of its nested lists
//   (lists in field order, elements in list order), then the vectors, strings and sub-tables in
//   descending field-id order;
// - fields are added 8-byte scalars first, then 4-byte scalars with offsets and structs, then 2-byte,
//   then 1-byte scalars, the highest field id first within each class (flatc's own Create order);
// - a scalar equal to its default is not stored, except an optional scalar that is present; strings and
//   lists are always written, an empty one as present and empty; an optional string, struct or sub-table
//   only when present.
// Reading: an absent scalar reads as its default, an absent string or list as empty (a std::span member
// views the list in place instead of copying it), an absent optional (scalar, string, struct or
// sub-table) as unset; a field declared required that is absent fails the read with the record's name.
// Every record, text and list that reading fills is charged to the DecodeBudget open on the thread (a
// list's elements may all name one table, so this, not the body's count of tables, bounds a read).
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "client/model/decode_budget.hpp"
#include "client/model/lists.hpp"
#include "utility/flatbuffers_access.hpp"

namespace tavorin::client {

// Specialised once per native record (Native -> its usual table). Further maps of the same record onto
// other tables are plain structs of the same shape, passed to ReadTable/BuildTable explicitly. Members:
//   using Native, using Table; static constexpr const char* kName (names the record in failures);
//   static constexpr auto kFields = FieldList{Field(...), ...} in ascending field id;
//   optionally static void AfterRead(const Table&, Native&) for a rule that spans several fields, and
//   static bool Valid(const Native&) for a condition on the values read (false fails the read),
//   static bool Keep(const Native&) for a list element that the reader drops (false: left out),
//   static constexpr bool kSkipIncomplete = true for a list whose element that lacks a required field is
//   left out instead of failing the list, and
//   static Native Blank() for a record without a default constructor (the start of every read).
template <class Native>
struct TableMap;

// kNotWritten: read like an optional field, never written by the builders (a member the protocol keeps
// for the reader only).
enum class Presence { kOptional, kRequired, kNotWritten };
inline constexpr Presence kRequired = Presence::kRequired;
inline constexpr Presence kNotWritten = Presence::kNotWritten;

// A field whose native side is not one member: get(const Native&) -> Value for building, and
// set(Native&, Value&&) for reading (NoSet: written, never read back).
struct NoSet {};
template <class Value, class Get, class Set>
struct Via {
  using ValueType = Value;
  Get get;
  Set set;
};
template <class Value, class Get, class Set = NoSet>
constexpr Via<Value, Get, Set> Computed(Get get, Set set = {}) {
  return {get, set};
}

// The access of a wrapper's one field that holds the whole record (a sub-table of the record's own map).
struct Whole {};
inline constexpr Whole kWhole{};

// A list or sub-table field read and written through ElementMap instead of the element's TableMap.
template <class ElementMap, class Access>
struct Using {
  Access access;
};
template <class ElementMap, class Access>
constexpr Using<ElementMap, Access> With(Access access) {
  return {access};
}

template <class Table, class Wire, class Access>
struct FieldMap {
  using TableType = Table;
  using WireType = Wire;
  flatbuffers::voffset_t vt;
  Wire (Table::*accessor)() const;
  Access access;
  Presence presence;
};

template <class Table, class Wire, class Access>
constexpr FieldMap<Table, Wire, Access> Field(flatbuffers::voffset_t vt, Wire (Table::*accessor)() const, Access access,
                                              Presence presence = Presence::kOptional) {
  return {vt, accessor, access, presence};
}

// A record's fields in ascending id order. A flat aggregate of its fields instead of a std::tuple: every
// includer builds the field lists of the records it sees while parsing the maps, and a std::tuple's
// deduction and constructors cost several times what the fields themselves do.
template <std::size_t I, class F>
struct FieldSlot {
  F field;
};

namespace table_map_detail {
template <class Indices, class... F>
struct FieldListBase;
template <std::size_t... I, class... F>
struct FieldListBase<std::index_sequence<I...>, F...> : FieldSlot<I, F>... {
  constexpr explicit FieldListBase(const F&... fields) : FieldSlot<I, F>{fields}... {}
};
}  // namespace table_map_detail

template <class... F>
struct FieldList : table_map_detail::FieldListBase<std::index_sequence_for<F...>, F...> {
  static constexpr std::size_t kSize = sizeof...(F);
  constexpr FieldList(const F&... fields)  // NOLINT(google-explicit-constructor): the list's own syntax
      : table_map_detail::FieldListBase<std::index_sequence_for<F...>, F...>(fields...) {}
};
template <class... F>
FieldList(F...) -> FieldList<F...>;

// The I-th field of a list, and its type.
template <std::size_t I, class F>
constexpr const F& FieldAt(const FieldSlot<I, F>& slot) {
  return slot.field;
}
template <std::size_t I, class List>
using FieldTypeAt = std::remove_cvref_t<decltype(FieldAt<I>(std::declval<const List&>()))>;

// The fields of `a`, then those of `b`.
template <class... A, class... B>
constexpr FieldList<A..., B...> ConcatFields(const FieldList<A...>& a, const FieldList<B...>& b) {
  return [&]<std::size_t... I, std::size_t... J>(std::index_sequence<I...>, std::index_sequence<J...>) {
    return FieldList<A..., B...>(FieldAt<I>(a)..., FieldAt<J>(b)...);
  }
  (std::index_sequence_for<A...>(), std::index_sequence_for<B...>());
}

// Conversion between a native element and a FlatBuffers struct of another type. The default covers a
// native type that is the struct itself or has its size and byte layout (copied as it lies).
template <class Native, class Wire>
struct StructCodec {
  static_assert(sizeof(Native) == sizeof(Wire) && std::is_trivially_copyable_v<Native>,
                "specialise StructCodec for this native type");
  static void FromWire(const Wire& wire, Native& native) {
    std::memcpy(static_cast<void*>(&native), &wire, sizeof(Wire));
  }
  static Wire ToWire(const Native& native) {
    Wire wire;
    std::memcpy(static_cast<void*>(&wire), &native, sizeof(Wire));
    return wire;
  }
};

namespace table_map_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsSpan : std::false_type {};
template <class E>
struct IsSpan<std::span<const E>> : std::true_type {};

template <class T>
struct VectorOf {
  static constexpr bool kIs = false;
};
template <class E>
struct VectorOf<const flatbuffers::Vector<E>*> {
  static constexpr bool kIs = true;
  using Element = E;
};

template <class T>
struct OffsetOf {
  static constexpr bool kIs = false;
};
template <class T>
struct OffsetOf<flatbuffers::Offset<T>> {
  static constexpr bool kIs = true;
  using Target = T;
};

// What a field's accessor returns, sorted into the kinds the engine knows.
enum class Kind { kScalar, kString, kStringList, kTableList, kScalarList, kStructList, kTable, kStruct };

template <class Wire>
constexpr Kind KindOf() {
  if constexpr (std::is_arithmetic_v<Wire> || std::is_enum_v<Wire>) {
    return Kind::kScalar;
  } else if constexpr (std::is_same_v<Wire, const flatbuffers::String*>) {
    return Kind::kString;
  } else if constexpr (VectorOf<Wire>::kIs) {
    using E = typename VectorOf<Wire>::Element;
    if constexpr (OffsetOf<E>::kIs) {
      if constexpr (std::is_same_v<typename OffsetOf<E>::Target, flatbuffers::String>)
        return Kind::kStringList;
      else
        return Kind::kTableList;
    } else if constexpr (std::is_pointer_v<E>) {
      return Kind::kStructList;
    } else {
      return Kind::kScalarList;
    }
  } else {
    static_assert(std::is_pointer_v<Wire>, "unsupported field type");
    using X = std::remove_cv_t<std::remove_pointer_t<Wire>>;
    if constexpr (std::is_base_of_v<flatbuffers::Table, X>)
      return Kind::kTable;
    else
      return Kind::kStruct;
  }
}

// Scalars are stored as flatc stores them: enums as their underlying type, bool as one byte.
template <class W>
auto Stored(W value) {
  if constexpr (std::is_same_v<W, bool>)
    return static_cast<std::uint8_t>(value);
  else if constexpr (std::is_enum_v<W>)
    return static_cast<std::underlying_type_t<W>>(value);
  else
    return value;
}

template <class Wire>
constexpr std::size_t SizeClass() {
  if constexpr (KindOf<Wire>() == Kind::kScalar)
    return sizeof(decltype(Stored(Wire{})));
  else
    return 4;  // offsets and structs: flatc adds them with the 4-byte scalars
}

// A table with an empty vtable: every accessor on it returns the field's schema default. One buffer
// serves every table type, which all start with the same soffset to their vtable.
inline const std::uint8_t* EmptyTableBytes() {
  alignas(8) static constexpr std::uint8_t kBytes[8] = {4, 0, 4, 0, 4, 0, 0, 0};
  return kBytes + 4;
}
template <class Table, class Wire>
Wire DefaultOf(Wire (Table::*accessor)() const) {
  return (reinterpret_cast<const Table*>(EmptyTableBytes())->*accessor)();
}

inline const flatbuffers::Table& Raw(const void* table) { return *static_cast<const flatbuffers::Table*>(table); }

// ---- Member access: a member pointer or a Via ----

template <class Access>
struct AccessTraits;
template <class N, class M>
struct AccessTraits<M N::*> {
  using Value = M;
  static constexpr bool kReadable = true;
  static const M& Get(M N::*member, const N& native) { return native.*member; }
  template <class Fn>
  static void Set(M N::*member, N& native, Fn&& fill) {
    fill(native.*member);
  }
};
template <>
struct AccessTraits<Whole> {
  template <class N>
  static const N& Get(Whole, const N& native) {
    return native;
  }
  template <class N, class Fn>
  static void Set(Whole, N& native, Fn&& fill) {
    fill(native);
  }
  static constexpr bool kReadable = true;
};
template <class M, class A>
struct AccessTraits<Using<M, A>> : AccessTraits<A> {
  template <class N>
  static decltype(auto) Get(const Using<M, A>& u, const N& native) {
    return AccessTraits<A>::Get(u.access, native);
  }
  template <class N, class Fn>
  static void Set(const Using<M, A>& u, N& native, Fn&& fill) {
    AccessTraits<A>::Set(u.access, native, std::forward<Fn>(fill));
  }
};
template <class V, class G, class S>
struct AccessTraits<Via<V, G, S>> {
  using Value = V;
  static constexpr bool kReadable = !std::is_same_v<S, NoSet>;
  template <class N>
  static V Get(const Via<V, G, S>& via, const N& native) {
    return via.get(native);
  }
  template <class N, class Fn>
  static void Set(const Via<V, G, S>& via, N& native, Fn&& fill) {
    if constexpr (kReadable) {
      V value{};
      fill(value);
      via.set(native, std::move(value));
    }
  }
};

// The map of a nested element: the field's own choice, else the element's TableMap.
template <class Access, class Element>
struct ElementMapOf {
  using Type = TableMap<Element>;
};
template <class M, class A, class Element>
struct ElementMapOf<Using<M, A>, Element> {
  using Type = M;
};

template <class T>
struct Unwrapped {
  using Type = T;
};
template <class T>
struct Unwrapped<std::optional<T>> {
  using Type = T;
};

}  // namespace table_map_detail

template <class Map>
const char* ReadTable(const typename Map::Table& table, typename Map::Native& out);

// A fresh record for the reader to fill: value-initialised, or the map's Blank().
template <class Map>
typename Map::Native BlankRecord() {
  if constexpr (requires { Map::Blank(); })
    return Map::Blank();
  else
    return typename Map::Native{};
}
template <class Map>
flatbuffers::Offset<typename Map::Table> BuildTable(flatbuffers::FlatBufferBuilder& fbb,
                                                    const typename Map::Native& native);

// What ReadTableList returns when its gate turned an element away.
inline constexpr char kElementRefused[] = "(element refused)";

// Reads every element of a list of tables into `out` (any container of the records); nullptr, or the
// name of the record that lacks a required field (`out` then holds the elements read so far). `gate`,
// where given, sees each element just before it is read (while its bytes are still in the nearest
// cache); false stops the list with kElementRefused.
template <class Map, class Out, class Gate>
const char* ReadTableList(const flatbuffers::Vector<flatbuffers::Offset<typename Map::Table>>& list, Out& out,
                          Gate&& gate) {
  out.clear();
  DecodeBudget::Charge(list.size(), sizeof(typename Out::value_type));
  out.reserve(list.size());
  for (const auto* element : list) {
    if (!gate(*element)) return kElementRefused;
    // Read in place: no move of a finished element.
    if constexpr (requires { Map::Blank(); })
      out.push_back(Map::Blank());
    else
      AppendBlank(out);
    if (const char* missing = ReadTable<Map>(*element, out.back())) {
      if constexpr (requires { requires Map::kSkipIncomplete; }) {
        out.pop_back();
        continue;
      }
      return missing;
    }
    if constexpr (requires { Map::Keep(out.back()); }) {
      if (!Map::Keep(out.back())) out.pop_back();
    }
  }
  return nullptr;
}
template <class Map, class Out>
const char* ReadTableList(const flatbuffers::Vector<flatbuffers::Offset<typename Map::Table>>& list, Out& out) {
  return ReadTableList<Map>(list, out, [](const typename Map::Table&) { return true; });
}

// Builds each record of `list` in order and returns the offsets (the caller creates the vector).
template <class Map, class List>
std::vector<flatbuffers::Offset<typename Map::Table>> BuildTableList(flatbuffers::FlatBufferBuilder& fbb,
                                                                     const List& list) {
  std::vector<flatbuffers::Offset<typename Map::Table>> offsets;
  offsets.reserve(list.size());
  for (const auto& native : list) offsets.push_back(BuildTable<Map>(fbb, native));
  return offsets;
}

namespace table_map_detail {

template <class Access>
struct IsWhole : std::is_same<Access, Whole> {};
template <class M>
struct IsWhole<Using<M, Whole>> : std::true_type {};

// ---- Reading one field ----

// A text read into a member. A fresh record's member is empty and holds no buffer: a short text is
// constructed right in it (one copy, and constructing a short text cannot throw), a longer one is built
// at its exact size and its buffer moved in. Constructing a short text elsewhere and moving it in would
// copy it twice; assign's general replace costs more than the copy itself.
inline void AssignText(std::string& target, const flatbuffers::String& text) {
  // Not constexpr: clang cannot evaluate a string's capacity at compile time; the optimiser folds it.
  const std::size_t in_place = std::string().capacity();
  if (text.size() > in_place) DecodeBudget::Charge(text.size() + 1);
  if (target.capacity() > in_place) {
    target.assign(text.data(), text.size());  // a record read over a used one: reuse its buffer
  } else if (text.size() <= in_place) {
    std::destroy_at(&target);  // frees nothing: the member holds no buffer
    std::construct_at(&target, text.data(), text.size());
  } else {
    target = std::string(text.data(), text.size());
  }
}

// A list of texts read into a list member in place: no temporary list whose texts are moved again.
template <class List>
void AssignTexts(List& target, const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>* list) {
  target.clear();
  if (list == nullptr) return;
  DecodeBudget::Charge(list->size(), sizeof(typename List::value_type));
  target.reserve(list->size());
  for (const auto* text : *list) {
    target.emplace_back();
    AssignText(target.back(), *text);
  }
}

// nullptr, or the name of the record whose required field is missing (this one or a nested one).
// The field is the map's I-th, named at compile time so that its accessor and member are constants:
// the accessor call inlines instead of going through a member function pointer.
template <class Map, std::size_t I, class Native>
const char* ReadField(const typename Map::Table& table, Native& native) {
  static constexpr const auto& field = FieldAt<I>(Map::kFields);
  using F = std::remove_cvref_t<decltype(field)>;
  using Wire = typename F::WireType;
  using Access = std::remove_cv_t<decltype(field.access)>;
  using Traits = AccessTraits<Access>;
  constexpr Kind kind = KindOf<Wire>();
  constexpr auto accessor = field.accessor;
  const Wire wire = (table.*accessor)();
  if constexpr (field.presence == Presence::kRequired) {
    if constexpr (kind == Kind::kScalar) {
      if (!Raw(&table).CheckField(field.vt)) return Map::kName;
    } else {
      if (wire == nullptr) return Map::kName;
    }
  }
  if constexpr (!Traits::kReadable) {
    return nullptr;
  } else {
    const char* missing = nullptr;
    Traits::Set(field.access, native, [&](auto& target) {
      using Value = std::remove_cvref_t<decltype(target)>;
      if constexpr (kind == Kind::kScalar) {
        if constexpr (IsOptional<Value>::value) {
          if (Raw(&table).CheckField(field.vt))
            target = static_cast<typename Value::value_type>(wire);
          else
            target.reset();
        } else {
          target = static_cast<Value>(wire);
        }
      } else if constexpr (kind == Kind::kString) {
        if constexpr (IsOptional<Value>::value) {
          if (wire != nullptr) {
            DecodeBudget::Charge(wire->size() + 1);
            target.emplace(wire->data(), wire->size());
          } else {
            target.reset();
          }
        } else {
          if (wire != nullptr)
            AssignText(target, *wire);
          else
            target.clear();
        }
      } else if constexpr (kind == Kind::kStringList) {
        AssignTexts(target, wire);
      } else if constexpr (kind == Kind::kTableList) {
        using Element = typename Value::value_type;
        target.clear();
        if (wire != nullptr) missing = ReadTableList<typename ElementMapOf<Access, Element>::Type>(*wire, target);
      } else if constexpr (kind == Kind::kScalarList) {
        using Element = typename Value::value_type;
        if constexpr (IsSpan<Value>::value) {
          // A view into the verified body, for records that must not copy (media frames); null and
          // empty when the field is absent.
          static_assert(sizeof(Element) == sizeof(typename VectorOf<Wire>::Element));
          target = wire != nullptr ? Value(reinterpret_cast<const Element*>(wire->Data()), wire->size()) : Value();
        } else if constexpr (std::is_same_v<Value, std::vector<bool>>) {
          target.clear();
          if (wire != nullptr) {
            DecodeBudget::Charge(wire->size() / CHAR_BIT + 1);
            for (const auto byte : *wire) target.push_back(byte != 0);
          }
        } else {
          if (wire != nullptr) DecodeBudget::Charge(wire->size(), sizeof(Element));
          utility::CopyElements<Element>(wire, target);
        }
      } else if constexpr (kind == Kind::kStructList) {
        using Element = typename Value::value_type;
        using WireStruct = utility::VectorElement<typename VectorOf<Wire>::Element>;
        target.clear();
        if (wire != nullptr) {
          DecodeBudget::Charge(wire->size(), sizeof(Element));
          target.reserve(wire->size());
        }
        utility::ForEachElement(wire, [&](const WireStruct& s) {
          Element element{};
          StructCodec<Element, WireStruct>::FromWire(s, element);
          target.push_back(std::move(element));
        });
      } else if constexpr (kind == Kind::kTable) {
        using Element = typename Unwrapped<Value>::Type;
        using ElementMap = typename ElementMapOf<Access, Element>::Type;
        if (wire != nullptr) {
          if constexpr (IsWhole<Access>::value) {
            missing = ReadTable<ElementMap>(*wire, target);  // the sub-table fills more members of the record
          } else {
            Element element = BlankRecord<ElementMap>();
            missing = ReadTable<ElementMap>(*wire, element);
            target = std::move(element);
          }
        } else if constexpr (IsOptional<Value>::value) {
          target.reset();  // a record read over a used one: the absent member is absent
        }
      } else {  // kStruct
        using Element = typename Unwrapped<Value>::Type;
        using WireStruct = std::remove_cv_t<std::remove_pointer_t<Wire>>;
        if (wire != nullptr) {
          WireStruct copy;  // the struct may lie misaligned inside a table only if the verifier let it; copy anyway
          std::memcpy(static_cast<void*>(&copy), wire, sizeof(WireStruct));
          Element element{};
          StructCodec<Element, WireStruct>::FromWire(copy, element);
          target = std::move(element);
        } else if constexpr (IsOptional<Value>::value) {
          target.reset();
        }
      }
    });
    return missing;
  }
}

// ---- Building one field: its part (before the table starts), then its add ----

template <class Value>
decltype(auto) Present(const Value& value) {
  if constexpr (IsOptional<Value>::value)
    return value;
  else
    return std::optional<std::reference_wrapper<const Value>>(value);
}

template <class F, class Native>
void BuildElements(const F& field, flatbuffers::FlatBufferBuilder& fbb, const Native& native,
                   std::vector<flatbuffers::uoffset_t>& elements) {
  using Wire = typename F::WireType;
  if (field.presence == Presence::kNotWritten) return;
  if constexpr (KindOf<Wire>() == Kind::kTableList) {
    using Traits = AccessTraits<std::remove_cv_t<decltype(field.access)>>;
    const auto& list = Traits::Get(field.access, native);
    using Element = typename std::decay_t<decltype(list)>::value_type;
    using ElementMap = typename ElementMapOf<std::remove_cv_t<decltype(field.access)>, Element>::Type;
    elements.reserve(list.size());
    for (const auto& element : list) elements.push_back(BuildTable<ElementMap>(fbb, element).o);
  }
}

template <class F, class Native>
flatbuffers::uoffset_t BuildPart(const F& field, flatbuffers::FlatBufferBuilder& fbb, const Native& native,
                                 const std::vector<flatbuffers::uoffset_t>& elements) {
  using Wire = typename F::WireType;
  using Traits = AccessTraits<std::remove_cv_t<decltype(field.access)>>;
  constexpr Kind kind = KindOf<Wire>();
  if (field.presence == Presence::kNotWritten) return 0;
  if constexpr (kind == Kind::kScalar || kind == Kind::kStruct) {
    return 0;
  } else {
    const auto& value = Traits::Get(field.access, native);
    if constexpr (kind == Kind::kString) {
      if constexpr (IsOptional<std::decay_t<decltype(value)>>::value) {
        return value ? fbb.CreateString(value->data(), value->size()).o : 0;
      } else {
        return fbb.CreateString(value.data(), value.size()).o;
      }
    } else if constexpr (kind == Kind::kStringList) {
      std::vector<flatbuffers::Offset<flatbuffers::String>> strings;
      strings.reserve(value.size());
      for (const auto& s : value) strings.push_back(fbb.CreateString(s.data(), s.size()));
      return fbb.CreateVector(strings).o;
    } else if constexpr (kind == Kind::kTableList) {
      fbb.StartVector(elements.size(), sizeof(flatbuffers::uoffset_t));
      for (auto i = elements.size(); i-- > 0;) fbb.PushElement(flatbuffers::Offset<void>(elements[i]));
      return fbb.EndVector(elements.size());
    } else if constexpr (kind == Kind::kScalarList) {
      using WireElement = typename VectorOf<Wire>::Element;
      if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::vector<bool>>) {
        std::vector<std::uint8_t> bytes(value.begin(), value.end());
        return fbb.CreateVector(bytes).o;
      } else {
        using Element = typename std::decay_t<decltype(value)>::value_type;
        static_assert(sizeof(Element) == sizeof(WireElement) && std::is_trivially_copyable_v<Element>);
        fbb.StartVector(value.size(), sizeof(WireElement));
        if (!value.empty()) {
          fbb.PushBytes(reinterpret_cast<const std::uint8_t*>(value.data()), value.size() * sizeof(WireElement));
        }
        return fbb.EndVector(value.size());
      }
    } else if constexpr (kind == Kind::kStructList) {
      using WireStruct = utility::VectorElement<typename VectorOf<Wire>::Element>;
      using Element = typename std::decay_t<decltype(value)>::value_type;
      std::vector<WireStruct> structs;
      structs.reserve(value.size());
      for (const auto& element : value) structs.push_back(StructCodec<Element, WireStruct>::ToWire(element));
      return fbb.CreateVectorOfStructs(structs).o;
    } else {  // kTable
      using Element = typename Unwrapped<std::decay_t<decltype(value)>>::Type;
      const auto present = Present(value);
      if (!present) return 0;
      const Element& element = *present;
      using ElementMap = typename ElementMapOf<std::remove_cv_t<decltype(field.access)>, Element>::Type;
      return BuildTable<ElementMap>(fbb, element).o;
    }
  }
}

template <class F, class Native>
void AddField(const F& field, flatbuffers::FlatBufferBuilder& fbb, const Native& native, flatbuffers::uoffset_t part) {
  using Wire = typename F::WireType;
  using Traits = AccessTraits<std::remove_cv_t<decltype(field.access)>>;
  constexpr Kind kind = KindOf<Wire>();
  if (field.presence == Presence::kNotWritten) return;
  if constexpr (kind == Kind::kScalar) {
    const auto& value = Traits::Get(field.access, native);
    if constexpr (IsOptional<std::decay_t<decltype(value)>>::value) {
      if (value) fbb.AddElement(field.vt, Stored(static_cast<Wire>(*value)));
    } else {
      fbb.AddElement(field.vt, Stored(static_cast<Wire>(value)), Stored(DefaultOf(field.accessor)));
    }
  } else if constexpr (kind == Kind::kStruct) {
    using WireStruct = std::remove_cv_t<std::remove_pointer_t<Wire>>;
    const auto& value = Traits::Get(field.access, native);
    const auto present = Present(value);
    if (present) {
      using Element = typename Unwrapped<std::decay_t<decltype(value)>>::Type;
      const Element& element = *present;
      const WireStruct wire = StructCodec<Element, WireStruct>::ToWire(element);
      fbb.AddStruct(field.vt, &wire);
    }
  } else {
    if (part != 0) fbb.AddOffset(field.vt, flatbuffers::Offset<void>(part));
  }
}

template <class Fields, std::size_t... I>
constexpr bool AscendingIds(const Fields& fields, std::index_sequence<I...>) {
  const flatbuffers::voffset_t ids[] = {FieldAt<I>(fields).vt..., 0};
  for (std::size_t i = 1; i < sizeof...(I); ++i) {
    if (ids[i] <= ids[i - 1]) return false;
  }
  return true;
}

}  // namespace table_map_detail

template <class Map>
const char* ReadTable(const typename Map::Table& table, typename Map::Native& out) {
  using namespace table_map_detail;
  constexpr std::size_t kCount = std::decay_t<decltype(Map::kFields)>::kSize;
  const char* missing = nullptr;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((missing = missing ? missing : ReadField<Map, I>(table, out)), ...);
  }
  (std::make_index_sequence<kCount>());
  if (missing) return missing;
  if constexpr (requires { Map::AfterRead(table, out); }) Map::AfterRead(table, out);
  if constexpr (requires { Map::Valid(out); }) {
    if (!Map::Valid(out)) return Map::kName;
  }
  return nullptr;
}

template <class Map>
flatbuffers::Offset<typename Map::Table> BuildTable(flatbuffers::FlatBufferBuilder& fbb,
                                                    const typename Map::Native& native) {
  using namespace table_map_detail;
  constexpr auto& fields = Map::kFields;
  constexpr std::size_t kCount = std::decay_t<decltype(fields)>::kSize;
  static_assert(AscendingIds(fields, std::make_index_sequence<kCount>()), "fields must be declared in id order");
  std::array<std::vector<flatbuffers::uoffset_t>, kCount> elements;
  std::array<flatbuffers::uoffset_t, kCount> parts{};
  flatbuffers::uoffset_t table = 0;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (BuildElements(FieldAt<I>(fields), fbb, native, elements[I]), ...);
    // Parts in descending field order: a comma fold over the reversed index list.
    ((parts[kCount - 1 - I] = BuildPart(FieldAt<kCount - 1 - I>(fields), fbb, native, elements[kCount - 1 - I])), ...);
    const auto start = fbb.StartTable();
    for ([[maybe_unused]] const std::size_t size : {8, 4, 2, 1}) {  // unused by a table without fields
      (((SizeClass<typename FieldTypeAt<kCount - 1 - I, std::decay_t<decltype(fields)>>::WireType>() == size)
            ? AddField(FieldAt<kCount - 1 - I>(fields), fbb, native, parts[kCount - 1 - I])
            : void()),
       ...);
    }
    table = fbb.EndTable(start);
  }
  (std::make_index_sequence<kCount>());
  return flatbuffers::Offset<typename Map::Table>(table);
}

// The usual map of a record.
template <class Native>
const char* ReadRecord(const typename TableMap<Native>::Table& table, Native& out) {
  return ReadTable<TableMap<Native>>(table, out);
}
template <class Native>
flatbuffers::Offset<typename TableMap<Native>::Table> BuildRecord(flatbuffers::FlatBufferBuilder& fbb,
                                                                  const Native& native) {
  return BuildTable<TableMap<Native>>(fbb, native);
}
template <class Native>
std::vector<flatbuffers::Offset<typename TableMap<Native>::Table>> BuildList(flatbuffers::FlatBufferBuilder& fbb,
                                                                             const std::vector<Native>& list) {
  return BuildTableList<TableMap<Native>>(fbb, list);
}

}  // namespace tavorin::client
