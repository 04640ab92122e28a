#pragma once
// The generic engine behind the ONVIF schema values. A value struct declares its members once, one
// row each, with ONVIF_SCHEMA_VALUE; the members, the default and member-wise constructors, the
// parse constructor, ToXml and operator== are all generated from those rows. Values hold no shared
// state: different values may be used on different threads at once, const operations concurrently.
//
// Rules (shared by every value):
// - children and attributes are matched by local name (text after the last ':'), case-sensitively;
//   unknown ones are ignored; a single-valued member keeps the last occurrence, a repeated member
//   appends every occurrence in document order; members that the schema puts inside "Extension"
//   wrappers (up to three levels deep) are read from those wrappers and written inside them;
// - an enumeration or duration member takes the reader's whole result, so an unrecognised text
//   leaves it unset; a repeated one only appends recognised items;
// - writing: "<name" + attributes + ">" + text + children + extension + "</name>"; types without
//   element or text members write "<name .../>" unless their form asks for an end tag; unset
//   optionals and empty vectors write nothing; every text is escaped;
// - comparison: optionals equal when both unset or both set and equal; vectors regardless of order
//   unless the row says Ordered().
//
// A row is (kind, member type, member name). The kind says where the member lives and how its
// text converts: `element`, `attribute` or `text` (the element's own simple content), refined with
// Named("xml.name") for names that are no identifiers, Prefixed("tns1:") for another written
// prefix, InExtension(level), Ordered(), and the codecs Widened(), IntList() and Words().
#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <absl/functional/function_ref.h>
#include <absl/strings/str_cat.h>
#include <pugixml.hpp>

#include "onvif/schema/xml_element_value.hpp"
#include "onvif/schema/xml_writers.hpp"
#include "utility/encoding.hpp"

namespace onvif {

// Byte vectors travel as Base64 text.
using Bytes = std::vector<std::uint8_t>;

// An extra text that a reader accepts for an enumerator besides its schema text.
struct EnumAlias {
  const char* text;
  int value;
};

// Specialised for each schema enumeration by ONVIF_ENUM_DECLARE (onvif/schema/enum_table.hpp):
// `name` (upper case, used in "Invalid NAME"), `texts` in enumerator order and `aliases`, ended by
// an entry whose text is null.
template <class E>
struct EnumTraits;

template <class E>
concept SchemaEnum = std::is_enum_v<E> && requires {
  EnumTraits<E>::texts;
  EnumTraits<E>::name;
};

// Text to enumerator: case-insensitive comparison with each schema text in order, then with the
// aliases; unset when none matches.
// boost::algorithm::iequals under the default locale (equal lengths, characters equal after
// upper-casing); out of line so that value headers stay light.
bool TextEqualsIgnoringCase(std::string_view a, std::string_view b);

template <SchemaEnum E>
std::optional<E> EnumFromText(std::string_view text) {
  const auto& texts = EnumTraits<E>::texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (TextEqualsIgnoringCase(text, texts[i])) return static_cast<E>(i);
  }
  if constexpr (requires { EnumTraits<E>::aliases; }) {
    for (const EnumAlias* alias = EnumTraits<E>::aliases; alias->text; ++alias) {
      if (TextEqualsIgnoringCase(text, alias->text)) return static_cast<E>(alias->value);
    }
  }
  return std::nullopt;
}

// Enumerator to its schema text; throws std::runtime_error("Invalid NAME") for any other value.
template <SchemaEnum E>
const char* EnumTextOf(E value) {
  const auto index = static_cast<long long>(value);
  const auto& texts = EnumTraits<E>::texts;
  if (index < 0 || index >= static_cast<long long>(texts.size())) {
    throw std::runtime_error(std::string("Invalid ") + EnumTraits<E>::name);
  }
  return texts[static_cast<std::size_t>(index)];
}

template <SchemaEnum E>
std::string EnumToText(E value) {
  return EnumTextOf(value);
}

// Values that are written as text but are neither numbers nor strings (durations) specialise this
// with `static std::optional<V> Read(const std::string&)` and `static std::string Write(const V&)`.
template <class V>
struct TextCodec;

namespace schema {

// An element name as the writers take it: a prefix ("tt:", possibly empty) and a local name.
struct QName {
  std::string_view prefix;
  std::string_view local;
};

template <class V>
concept HasTextCodec = requires(const std::string& s, const V& v) {
  { TextCodec<V>::Read(s) } -> std::same_as<std::optional<V>>;
  { TextCodec<V>::Write(v) } -> std::convertible_to<std::string>;
};

// A nested schema value: built from a node and appended under a given name.
template <class V>
concept NestedValue = std::constructible_from<V, pugi::xml_node> &&
    requires(const V& v, std::string& out, const QName& n) {
  v.AppendXml(out, n);
};

// A nested value written by hand with only ToXml(name).
template <class V>
concept NamedValue =
    std::constructible_from<V, pugi::xml_node> && !NestedValue<V> && requires(const V& v, const std::string& n) {
  { v.ToXml(n) } -> std::convertible_to<std::string>;
};

// A value that carries its own element name (XmlElementValue).
template <class V>
concept SelfNamedValue = std::constructible_from<V, pugi::xml_node> && requires(const V& v) {
  { v.ToXml() } -> std::convertible_to<std::string>;
};

// A value parsed from its own node (and not converted from a text).
template <class V>
concept ParsedValue = NestedValue<V> || NamedValue<V> || SelfNamedValue<V>;

inline const char* TextOf(const pugi::xml_text& t) { return t.get(); }
inline const char* TextOf(const pugi::xml_attribute& a) { return a.value(); }

// The default conversions (pugixml's with default 0/false, Base64 for bytes, the readers for
// enumerations and text codecs). Write escapes; Text gives the unescaped text.
struct DefaultCodec {
  template <class V, class S>
  static std::optional<V> Read(const S& s) {
    if constexpr (std::is_same_v<V, std::string>) {
      // A text is charged before it is copied out of the document (see ReplyDecoding).
      const std::string_view text = TextOf(s);
      ReplyDecoding::Expect(text.size());
      return std::string(text);
    } else if constexpr (std::is_same_v<V, bool>) {
      return s.as_bool(false);
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
      return s.as_int(0);
    } else if constexpr (std::is_same_v<V, std::int64_t>) {
      return static_cast<std::int64_t>(s.as_llong(0));
    } else if constexpr (std::is_same_v<V, std::uint32_t>) {
      return s.as_uint(0);
    } else if constexpr (std::is_same_v<V, float>) {
      return s.as_float(0.0f);
    } else if constexpr (std::is_same_v<V, Bytes>) {
      // The decoder's copy of the text and the bytes it decodes to.
      const std::string_view text = TextOf(s);
      ReplyDecoding::Expect(2 * text.size());
      return utility::Base64Decode(std::string(text));
    } else if constexpr (SchemaEnum<V>) {
      return EnumFromText<V>(TextOf(s));
    } else {
      static_assert(HasTextCodec<V>, "no conversion for this member type");
      return TextCodec<V>::Read(TextOf(s));
    }
  }

  template <class V>
  static std::string Text(const V& v) {
    if constexpr (std::is_same_v<V, std::string>) {
      return v;
    } else if constexpr (std::is_same_v<V, bool>) {
      return BoolToXmlText(v);
    } else if constexpr (std::is_same_v<V, float>) {
      return FloatToXmlText(v);
    } else if constexpr (std::is_integral_v<V>) {
      return absl::StrCat(v);
    } else if constexpr (std::is_same_v<V, Bytes>) {
      return utility::Base64EncodeData(v.data(), static_cast<int>(v.size()));
    } else if constexpr (SchemaEnum<V>) {
      return EnumToText(v);
    } else {
      static_assert(HasTextCodec<V>, "no conversion for this member type");
      return TextCodec<V>::Write(v);
    }
  }

  // Appends the escaped text; only strings (and codec texts) can hold special characters.
  template <class V>
  static void Append(std::string& out, const V& v) {
    if constexpr (std::is_same_v<V, std::string>) {
      AppendXmlEscaped(out, v);
    } else if constexpr (std::is_same_v<V, bool>) {
      out += BoolToXmlText(v);
    } else if constexpr (std::is_integral_v<V>) {
      absl::StrAppend(&out, v);
    } else if constexpr (SchemaEnum<V>) {
      out += EnumTextOf(v);  // schema texts hold nothing to escape
    } else {
      AppendXmlEscaped(out, Text(v));
    }
  }
};

// Read as a signed 32-bit number (pugixml's clamping rules) and held in 64 bits.
struct WidenedCodec : DefaultCodec {
  template <class V, class S>
  static std::optional<V> Read(const S& s) {
    return static_cast<V>(s.as_int(0));
  }
};

// Blank-separated lists in one text. Appended to a vector member (several occurrences add up) or
// assigned to an optional vector; an attribute writes the items joined by single blanks (always
// for a plain vector, also when empty), an element member writes one element per item. A codec
// only cuts the text: it hands each item to `each`, and the engine stores (and charges) it.
struct ListCodecBase {};

// Integers: the text is cut at every blank, tab, carriage return and line feed (two separators in a
// row give an empty piece); each piece is read like std::stoi in base 10 (leading white space, a
// sign, digits up to the first other character) and skipped when it has no leading number or does
// not fit 32 bits.
struct IntListCodec : ListCodecBase {
  using Item = std::int32_t;
  static void Split(std::string_view text, absl::FunctionRef<void(std::int32_t)> each);
  static std::string Join(const std::vector<std::int32_t>& items);
};

// Words: the text is cut at runs of blanks, tabs and line feeds (a run counts once; a run at either
// end gives an empty word; carriage returns stay inside their word). The empty text is one empty word.
struct WordListCodec : ListCodecBase {
  using Item = std::string;
  static void Split(std::string_view text, absl::FunctionRef<void(std::string_view)> each);
  static std::string Join(const std::vector<std::string>& items);
};

template <class C>
concept ListCodec = std::is_base_of_v<ListCodecBase, C>;

enum class Place { kElement, kAttribute, kText };

// How a row's member is placed in XML and converted. Literal so that rows are constant expressions.
template <Place P, class Codec = DefaultCodec>
struct Spec {
  const char* name = nullptr;    // XML local name when it is not the member's name
  const char* prefix = nullptr;  // written prefix when it is not the type's
  int extension = 0;             // number of "Extension" wrappers around the element
  bool ordered = false;          // vector compared position by position
  bool exact = false;            // attribute names compared whole, prefix included

  constexpr Spec Named(const char* xml_name) const {
    auto s = *this;
    s.name = xml_name;
    return s;
  }
  constexpr Spec Prefixed(const char* written_prefix) const {
    auto s = *this;
    s.prefix = written_prefix;
    return s;
  }
  constexpr Spec InExtension(int level = 1) const {
    auto s = *this;
    s.extension = level;
    return s;
  }
  constexpr Spec Ordered() const {
    auto s = *this;
    s.ordered = true;
    return s;
  }
  constexpr Spec Exact() const {
    auto s = *this;
    s.exact = true;
    return s;
  }
  constexpr Spec<P, WidenedCodec> Widened() const { return With<WidenedCodec>(); }
  constexpr Spec<P, IntListCodec> IntList() const { return With<IntListCodec>(); }
  constexpr Spec<P, WordListCodec> Words() const { return With<WordListCodec>(); }

 private:
  template <class C>
  constexpr Spec<P, C> With() const {
    return Spec<P, C>{name, prefix, extension, ordered, exact};
  }
};

inline constexpr Spec<Place::kElement> element{};
inline constexpr Spec<Place::kAttribute> attribute{};
inline constexpr Spec<Place::kText> text{};

// When a type writes its "Extension" wrappers: each level when any member inside it is set (the
// default); the first level always; the first level only when its first member is set (deeper
// levels when any member inside is set); or every level as soon as any extension member is set.
enum class ExtensionRule { kWhenAnySet, kAlways, kWhenFirstSet, kAllLevels };

// Type-wide writing choices; a type that departs from the defaults declares
// `static constexpr schema::Form kForm{...}`.
struct Form {
  bool end_tag = false;  // attribute-only types: "></name>" instead of "/>"
  ExtensionRule extension = ExtensionRule::kWhenAnySet;
  const char* declarations = "";           // fixed attributes written before the members' attributes
  const char* trailing_declarations = "";  // fixed attributes written after them
};

template <class T, class M, Place P, class Codec>
struct Field {
  using Member = M;
  using CodecType = Codec;
  static constexpr Place place = P;
  std::string_view local;   // compared with the local name of children or attributes
  std::string_view prefix;  // written before the local name
  int extension;
  bool ordered;
  bool exact;
  M T::*member;
};

template <Place P, class C, class T, class M>
constexpr Field<T, M, P, C> Bind(Spec<P, C> spec, std::string_view member_name, std::string_view type_prefix,
                                 M T::*member) {
  // Attributes are written without a prefix unless the row gives one.
  const std::string_view default_prefix = P == Place::kAttribute ? std::string_view() : type_prefix;
  return {spec.name ? std::string_view(spec.name) : member_name,
          spec.prefix ? std::string_view(spec.prefix) : default_prefix,
          spec.extension,
          spec.ordered,
          spec.exact,
          member};
}

template <class M>
struct MemberShape {
  static constexpr bool kOptional = false;
  static constexpr bool kRepeated = false;
  using Value = M;
};
template <class V>
struct MemberShape<std::optional<V>> {
  static constexpr bool kOptional = true;
  static constexpr bool kRepeated = false;
  using Value = V;
};
template <class V>
requires(!std::is_same_v<V, std::uint8_t> && !std::is_same_v<V, char>) struct MemberShape<std::vector<V>> {
  static constexpr bool kOptional = false;
  static constexpr bool kRepeated = true;
  using Value = V;
};

template <class T>
constexpr Form FormOf() {
  if constexpr (requires { T::kForm; }) {
    return T::kForm;
  } else {
    return Form{};
  }
}

template <class T>
constexpr int MaxExtension() {
  return std::apply([](const auto&... f) { return std::max({0, f.extension...}); }, T::Fields());
}

template <class T>
constexpr bool HasContent() {
  return std::apply([](const auto&... f) { return ((std::decay_t<decltype(f)>::place != Place::kAttribute) || ...); },
                    T::Fields());
}

// The local part of a name: the text after the last ':', found in one pass (this runs for every
// child and attribute of every value read).
inline std::string_view LocalName(const char* name) {
  const char* local = name;
  const char* end = name;
  for (; *end; ++end) {
    if (*end == ':') local = end + 1;
  }
  return {local, static_cast<std::size_t>(end - local)};
}

// Name equality with the cheap tests first: most members differ in length or first letter.
inline bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}

template <class V, class Codec, class S>
std::optional<V> ReadValue(const S& source) {
  return Codec::template Read<V>(source);
}

// What storing a value read from a reply adds to what the reply's values hold: the room it takes
// in a vector, and the text or bytes it carries. A value parsed from its own node charges its own
// size when it is made (ParseFields), so counting its room here would count it twice.
template <class V>
std::size_t StoredBytes(const V& value, bool new_item) {
  std::size_t bytes = 0;
  if constexpr (!ParsedValue<V>) {
    if (new_item) bytes += sizeof(V);
  }
  if constexpr (requires {
                  value.data();
                  value.size();
                })
    bytes += value.size() * sizeof(*value.data());
  return bytes;
}

// Every value read from a reply is stored through these, by the engine and by the hand-written
// readers alike, so that each kind of value is charged to the reply's decoding budget before it
// takes room (see ReplyDecoding). A list grows by doubling: the room it takes beyond its items, which
// later items fill and charge, must fit the budget before it is taken.
template <class V>
void Store(std::vector<V>& items, std::type_identity_t<V>&& value) {
  ReplyDecoding::Charge(StoredBytes(value, true));
  if (items.size() == items.capacity()) ReplyDecoding::Expect(items.size() * sizeof(V));
  items.push_back(std::move(value));
}
template <class V>
void Store(V& member, std::type_identity_t<V>&& value) {
  ReplyDecoding::Charge(StoredBytes(value, false));
  member = std::move(value);
}
template <class V>
void Store(std::optional<V>& member, std::type_identity_t<V>&& value) {
  ReplyDecoding::Charge(StoredBytes(value, false));
  member = std::move(value);
}

// Reads one occurrence (a child, an attribute or the node's own text) into the member.
template <class F, class M, class S>
void ReadInto(M& member, const S& source, const pugi::xml_node* child) {
  using Codec = typename F::CodecType;
  using Shape = MemberShape<M>;
  using V = typename Shape::Value;
  if constexpr (ListCodec<Codec>) {
    auto& items = [&member]() -> auto& {
      if constexpr (Shape::kOptional) {
        return member.emplace();
      } else {
        return member;
      }
    }
    ();
    Codec::Split(TextOf(source), [&items](auto item) {
      // A word is charged before it is copied out of the text.
      if constexpr (requires { item.size(); }) ReplyDecoding::Expect(sizeof(typename Codec::Item) + item.size());
      Store(items, typename Codec::Item(item));
    });
  } else if constexpr (ParsedValue<V>) {
    Store(member, V(*child));
  } else if constexpr (Shape::kOptional) {
    if (auto value = ReadValue<V, Codec>(source)) {
      Store(member, std::move(*value));
    } else {
      member.reset();
    }
  } else if (auto value = ReadValue<V, Codec>(source)) {
    Store(member, std::move(*value));
  }
}

template <class T>
void ParseChildren(T& object, const pugi::xml_node& node, int level) {
  constexpr auto fields = T::Fields();
  constexpr int kMaxLevel = MaxExtension<T>();
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = LocalName(child.name());
    if (kMaxLevel > level && local == "Extension") {
      ParseChildren(object, child, level + 1);
      continue;
    }
    // Names are unique within a level, so the search stops at the first match.
    std::apply(
        [&](const auto&... field) {
          ([&] {
            using F = std::decay_t<decltype(field)>;
            if constexpr (F::place == Place::kElement) {
              if (field.extension == level && SameName(field.local, local)) {
                ReadInto<F>(object.*(field.member), child.text(), &child);
                return true;
              }
            }
            return false;
          }() ||
           ...);
        },
        fields);
  }
}

// Nesting of values that contain themselves (zero configurations, transports, topic trees) is
// bounded: past this many levels a nested value stays default. Replies that nest deeper are refused
// before they are parsed, so this only guards direct callers.
inline constexpr int kMaxValueDepth = 64;

struct DepthGuard {
  static inline thread_local int depth = 0;
  DepthGuard() { ++depth; }
  ~DepthGuard() { --depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool Exceeded() const { return depth > kMaxValueDepth; }
};

template <class T>
void ParseFields(T& object, const pugi::xml_node& node) {
  const DepthGuard guard;
  if (guard.Exceeded()) return;
  // Within a reply, what the values hold is bounded (see ReplyDecoding).
  ReplyDecoding::Charge(sizeof(T));
  constexpr auto fields = T::Fields();
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              using F = std::decay_t<decltype(field)>;
              if constexpr (F::place == Place::kText) ReadInto<F>(object.*(field.member), node.text(), &node);
            }(),
            ...);
      },
      fields);
  ParseChildren(object, node, 0);
  for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute()) {
    const std::string_view local = LocalName(attr.name());
    std::apply(
        [&](const auto&... field) {
          (
              [&] {
                using F = std::decay_t<decltype(field)>;
                if constexpr (F::place == Place::kAttribute) {
                  if (field.local == (field.exact ? std::string_view(attr.name()) : local)) {
                    ReadInto<F>(object.*(field.member), attr, nullptr);
                  }
                }
              }(),
              ...);
        },
        fields);
  }
}

// (This Abseil's StrAppend takes no std::string_view, so names are appended piece by piece.)
inline void AppendStartTag(std::string& out, const QName& name) {
  out += '<';
  out.append(name.prefix);
  out.append(name.local);
}
inline void AppendEndTag(std::string& out, const QName& name) {
  out += "</";
  out.append(name.prefix);
  out.append(name.local);
  out += '>';
}
inline void AppendAttributeStart(std::string& out, std::string_view name) {
  out += ' ';
  out.append(name);
  out += "=\"";
}

template <class V, class Codec>
void AppendElement(std::string& out, const QName& name, const V& value) {
  if constexpr (SelfNamedValue<V>) {
    if (!value.name.empty()) out += value.ToXml();
  } else if constexpr (NestedValue<V>) {
    value.AppendXml(out, name);
  } else if constexpr (NamedValue<V>) {
    out += value.ToXml(std::string(name.prefix).append(name.local));
  } else {
    AppendStartTag(out, name);
    out += '>';
    Codec::Append(out, value);
    AppendEndTag(out, name);
  }
}

// An optional attribute is written when set, a plain one (a list among them) always.
template <class F, class M>
void AppendAttribute(std::string& out, const F& field, const M& member) {
  using Codec = typename F::CodecType;
  if constexpr (MemberShape<M>::kOptional) {
    if (!member) return;
  }
  const auto& value = [&]() -> const auto& {
    if constexpr (MemberShape<M>::kOptional) {
      return *member;
    } else {
      return member;
    }
  }
  ();
  out += ' ';
  out.append(field.prefix);
  out.append(field.local);
  out += "=\"";
  if constexpr (ListCodec<Codec>) {
    AppendXmlEscaped(out, Codec::Join(value));
  } else {
    Codec::Append(out, value);
  }
  out += '"';
}

template <class F, class M>
void AppendMember(std::string& out, const F& field, const M& member) {
  using Shape = MemberShape<M>;
  using V = typename Shape::Value;
  using Codec = std::conditional_t<ListCodec<typename F::CodecType>, DefaultCodec, typename F::CodecType>;
  const QName name{field.prefix, field.local};
  if constexpr (F::place == Place::kText) {
    if constexpr (Shape::kOptional) {
      if (member) Codec::Append(out, *member);
    } else {
      Codec::Append(out, member);
    }
  } else if constexpr (ListCodec<typename F::CodecType> && Shape::kOptional) {
    if (member) {
      for (const auto& item : *member) AppendElement<typename V::value_type, Codec>(out, name, item);
    }
  } else if constexpr (Shape::kRepeated) {
    for (const V& item : member) AppendElement<V, Codec>(out, name, item);
  } else if constexpr (Shape::kOptional) {
    if (member) AppendElement<V, Codec>(out, name, *member);
  } else {
    AppendElement<V, Codec>(out, name, member);
  }
}

template <class M>
bool IsSet(const M& member) {
  if constexpr (MemberShape<M>::kOptional) {
    return member.has_value();
  } else if constexpr (MemberShape<M>::kRepeated) {
    return !member.empty();
  } else {
    return true;
  }
}

template <class T>
void AppendElements(const T& object, std::string& out, int level) {
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              using F = std::decay_t<decltype(field)>;
              if constexpr (F::place == Place::kElement) {
                if (field.extension == level) AppendMember(out, field, object.*(field.member));
              }
            }(),
            ...);
      },
      T::Fields());
}

template <class T>
bool FirstOfLevelSet(const T& object, int level) {
  bool found = false;
  bool set = false;
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              using F = std::decay_t<decltype(field)>;
              if constexpr (F::place == Place::kElement) {
                if (!found && field.extension == level) {
                  found = true;
                  set = IsSet(object.*(field.member));
                }
              }
            }(),
            ...);
      },
      T::Fields());
  return set;
}

template <class T>
bool AnyExtensionSet(const T& object) {
  return std::apply(
      [&](const auto&... field) { return ((field.extension > 0 && IsSet(object.*(field.member))) || ...); },
      T::Fields());
}

// Writes the "Extension" wrapper of `level` and everything inside it; the wrapper is taken back
// again when the type's rule says it is not written.
template <class T>
void AppendExtension(const T& object, std::string& out, int level, bool all_levels) {
  constexpr Form form = FormOf<T>();
  const std::string_view prefix = T::kSchemaPrefix;
  const std::size_t mark = out.size();
  AppendStartTag(out, QName{prefix, "Extension"});
  out += '>';
  const std::size_t content = out.size();
  AppendElements(object, out, level);
  if (level < MaxExtension<T>()) AppendExtension(object, out, level + 1, all_levels);
  bool keep = all_levels || out.size() > content;
  if (level == 1 && form.extension == ExtensionRule::kAlways) keep = true;
  if (level == 1 && form.extension == ExtensionRule::kWhenFirstSet) keep = FirstOfLevelSet(object, 1);
  if (keep) {
    AppendEndTag(out, QName{prefix, "Extension"});
  } else {
    out.resize(mark);
  }
}

template <class T>
void AppendFields(const T& object, std::string& out, const QName& name) {
  constexpr auto fields = T::Fields();
  constexpr Form form = FormOf<T>();
  const std::size_t mark = out.size();
  try {
    AppendStartTag(out, name);
    out += form.declarations;
    std::apply(
        [&](const auto&... field) {
          (
              [&] {
                using F = std::decay_t<decltype(field)>;
                if constexpr (F::place == Place::kAttribute) AppendAttribute(out, field, object.*(field.member));
              }(),
              ...);
        },
        fields);
    out += form.trailing_declarations;
    if constexpr (!HasContent<T>()) {
      if (!form.end_tag) {
        out += "/>";
        return;
      }
    }
    out += '>';
    std::apply(
        [&](const auto&... field) {
          (
              [&] {
                using F = std::decay_t<decltype(field)>;
                if constexpr (F::place == Place::kText) AppendMember(out, field, object.*(field.member));
              }(),
              ...);
        },
        fields);
    AppendElements(object, out, 0);
    if constexpr (MaxExtension<T>() > 0) {
      AppendExtension(object, out, 1, form.extension == ExtensionRule::kAllLevels && AnyExtensionSet(object));
    }
    AppendEndTag(out, name);
  } catch (...) {
    out.resize(mark);
    throw;
  }
}

template <class T>
std::string WriteFields(const T& object, const std::string& name) {
  std::string out;
  AppendFields(object, out, QName{{}, name});
  return out;
}

// The attribute-only form as a generic element: one (name, unescaped text) pair per written attribute.
template <class T>
XmlElementValue ToElementFields(const T& object, const std::string& name) {
  XmlElementValue element;
  element.name = name;
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              using F = std::decay_t<decltype(field)>;
              using Codec = typename F::CodecType;
              using M = typename F::Member;
              if constexpr (F::place == Place::kAttribute) {
                const M& member = object.*(field.member);
                if constexpr (ListCodec<Codec> && !MemberShape<M>::kOptional) {
                  element.attributes.emplace_back(field.local, Codec::Join(member));
                } else if (member) {
                  if constexpr (ListCodec<Codec>) {
                    element.attributes.emplace_back(field.local, Codec::Join(*member));
                  } else {
                    element.attributes.emplace_back(field.local, Codec::Text(*member));
                  }
                }
              }
            }(),
            ...);
      },
      T::Fields());
  return element;
}

template <class M>
bool MemberEqual(const M& a, const M& b, bool ordered) {
  if constexpr (MemberShape<M>::kRepeated) {
    if (ordered) return a == b;
    return a.size() == b.size() && std::is_permutation(a.begin(), a.end(), b.begin(), b.end());
  } else if constexpr (MemberShape<M>::kOptional && MemberShape<typename MemberShape<M>::Value>::kRepeated) {
    if (!a || !b) return a.has_value() == b.has_value();
    return MemberEqual(*a, *b, ordered);
  } else {
    return a == b;
  }
}

template <class T>
bool EqualFields(const T& a, const T& b) {
  constexpr auto fields = T::Fields();
  return std::apply(
      [&](const auto&... field) { return (MemberEqual(a.*(field.member), b.*(field.member), field.ordered) && ...); },
      fields);
}

}  // namespace schema
}  // namespace onvif

// Row expansion. A row sequence (spec, type, name)(spec, type, name)... is walked by two macros
// that take turns: each expands one row and names the other, which the next row then invokes; the
// name left after the last row is pasted with _END into an empty macro. This is much cheaper for
// the preprocessor than a general loop, and every value header pays for it.
#define ONVIF_DETAIL_ROWS(...) ONVIF_DETAIL_ROWS_I(__VA_ARGS__)
#define ONVIF_DETAIL_ROWS_I(...) __VA_ARGS__##_END
// Drops the comma in front of a list whose items each start with one.
#define ONVIF_DETAIL_DROP_COMMA(...) ONVIF_DETAIL_DROP_COMMA_I(__VA_ARGS__)
#define ONVIF_DETAIL_DROP_COMMA_I(empty, ...) __VA_ARGS__

#define ONVIF_DETAIL_MEMBER_A(spec, type, name) \
  type name{};                                  \
  ONVIF_DETAIL_MEMBER_B
#define ONVIF_DETAIL_MEMBER_B(spec, type, name) \
  type name{};                                  \
  ONVIF_DETAIL_MEMBER_A
#define ONVIF_DETAIL_MEMBER_A_END
#define ONVIF_DETAIL_MEMBER_B_END

#define ONVIF_DETAIL_PARAM_A(spec, type, name) , type name##_ ONVIF_DETAIL_PARAM_B
#define ONVIF_DETAIL_PARAM_B(spec, type, name) , type name##_ ONVIF_DETAIL_PARAM_A
#define ONVIF_DETAIL_PARAM_A_END
#define ONVIF_DETAIL_PARAM_B_END

#define ONVIF_DETAIL_INIT_A(spec, type, name) , name(std::move(name##_)) ONVIF_DETAIL_INIT_B
#define ONVIF_DETAIL_INIT_B(spec, type, name) , name(std::move(name##_)) ONVIF_DETAIL_INIT_A
#define ONVIF_DETAIL_INIT_A_END
#define ONVIF_DETAIL_INIT_B_END

// One "+ 1" per row: the member count as an expression.
#define ONVIF_DETAIL_COUNT_A(spec, type, name) +1 ONVIF_DETAIL_COUNT_B
#define ONVIF_DETAIL_COUNT_B(spec, type, name) +1 ONVIF_DETAIL_COUNT_A
#define ONVIF_DETAIL_COUNT_A_END
#define ONVIF_DETAIL_COUNT_B_END

// A field row refers to its type as Self, the template parameter of Fields().
#define ONVIF_DETAIL_FIELD(spec, name) \
  , ::onvif::schema::Bind(::onvif::schema::spec, #name, Self::kSchemaPrefix, &Self::name)
#define ONVIF_DETAIL_FIELD_A(spec, type, name) ONVIF_DETAIL_FIELD(spec, name) ONVIF_DETAIL_FIELD_B
#define ONVIF_DETAIL_FIELD_B(spec, type, name) ONVIF_DETAIL_FIELD(spec, name) ONVIF_DETAIL_FIELD_A
#define ONVIF_DETAIL_FIELD_A_END
#define ONVIF_DETAIL_FIELD_B_END

// Declares the generated operations of a value; ONVIF_SCHEMA_DEFINE(Type) defines them in one of
// the family's .cpp files, so that the engine's templates are instantiated once per type. Used
// directly by a value whose members and `Fields()` are written by hand (for a type whose written
// order differs from its declaration order).
#define ONVIF_SCHEMA_OPERATIONS(Type, Prefix)                                 \
  explicit Type(const pugi::xml_node& node);                                  \
  bool operator==(const Type& other) const;                                   \
  std::string ToXml(const std::string& name) const;                           \
  void AppendXml(std::string& out, const ::onvif::schema::QName& name) const; \
  static constexpr std::string_view kSchemaPrefix = Prefix;

#define ONVIF_SCHEMA_DEFINE(Type)                                                                              \
  Type::Type(const pugi::xml_node& node) { ::onvif::schema::ParseFields(*this, node); }                        \
  bool Type::operator==(const Type& other) const { return ::onvif::schema::EqualFields(*this, other); }        \
  std::string Type::ToXml(const std::string& name) const { return ::onvif::schema::WriteFields(*this, name); } \
  void Type::AppendXml(std::string& out, const ::onvif::schema::QName& name) const {                           \
    ::onvif::schema::AppendFields(*this, out, name);                                                           \
  }

// Fields() is a template so that its tuple of rows is only instantiated in the units that use it
// (those with ONVIF_SCHEMA_DEFINE), not in every unit that includes the value's header. A value of
// one member has an explicit member-wise constructor.
#define ONVIF_DETAIL_VALUE(Type, Prefix, Rows)                                                     \
  Type() = default;                                                                                \
  explicit(0 ONVIF_DETAIL_ROWS(ONVIF_DETAIL_COUNT_A Rows) == 1)                                    \
      Type(ONVIF_DETAIL_DROP_COMMA(ONVIF_DETAIL_ROWS(ONVIF_DETAIL_PARAM_A Rows)))                  \
      : ONVIF_DETAIL_DROP_COMMA(ONVIF_DETAIL_ROWS(ONVIF_DETAIL_INIT_A Rows)) {}                    \
  ONVIF_SCHEMA_OPERATIONS(Type, Prefix)                                                            \
  ONVIF_DETAIL_ROWS(ONVIF_DETAIL_MEMBER_A Rows)                                                    \
  template <class Self = Type>                                                                     \
  static constexpr auto Fields() {                                                                 \
    return std::make_tuple(ONVIF_DETAIL_DROP_COMMA(ONVIF_DETAIL_ROWS(ONVIF_DETAIL_FIELD_A Rows))); \
  }

// Declares a schema value inside its struct: `Prefix` is the written prefix of its child elements
// ("tt:"), `Rows` one (spec, type, Name) row per member in declaration order, for example
//   struct HostnameInformation {
//     ONVIF_SCHEMA_VALUE(HostnameInformation, "tt:",
//                        (element, std::optional<bool>, FromDHCP)
//                        (element, std::optional<std::string>, Name))
//   };
#define ONVIF_SCHEMA_VALUE(Type, Prefix, Rows) ONVIF_DETAIL_VALUE(Type, Prefix, Rows)

// Adds ToElement (the attribute-only form as a generic element) to a value declared above.
#define ONVIF_SCHEMA_TO_ELEMENT(Type)                                 \
  ::onvif::XmlElementValue ToElement(const std::string& name) const { \
    return ::onvif::schema::ToElementFields(*this, name);             \
  }
