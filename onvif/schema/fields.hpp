#pragma once
// The generic engine behind the ONVIF schema values. Each value struct lists its fields once
// (member pointer, XML local name, written name, element or attribute, codec) in a static
// `Fields()` function; parsing from a pugixml node, writing as XML and comparing are generated
// from that list. Only types whose rules are irregular are written by hand.
//
// Rules (shared by every value):
// - children and attributes are matched by local name (text after the last ':'), case-sensitively;
//   unknown ones are ignored; a single-valued member keeps the last occurrence, a repeated member
//   appends every occurrence in document order;
// - an enumeration or duration member takes the reader's whole result, so an unrecognised text
//   leaves it unset; a repeated one only appends recognised items;
// - writing: "<name" + attributes + ">" + children + "</name>" (attribute-only types "<name .../>");
//   unset optionals and empty vectors write nothing;
// - comparison: optionals equal when both unset or both set and equal; vectors regardless of order.
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <absl/strings/str_cat.h>
#include <boost/algorithm/string/predicate.hpp>
#include <pugixml.hpp>

#include "onvif/schema/xml_writers.hpp"
#include "utility/encoding.hpp"

namespace onvif {

// Byte vectors travel as Base64 text.
using Bytes = std::vector<std::uint8_t>;

// Specialise for each schema enumeration: `static constexpr const char* name` (upper case, used in
// "Invalid NAME") and `static constexpr std::array<const char*, N> texts` in enumerator order.
template <class E>
struct EnumTraits;

template <class E>
concept SchemaEnum = std::is_enum_v<E> && requires { EnumTraits<E>::texts; EnumTraits<E>::name; };

// Text to enumerator: case-insensitive comparison with each schema text in order; unset when none
// matches.
template <SchemaEnum E>
std::optional<E> EnumFromText(const std::string& text) {
  const auto& texts = EnumTraits<E>::texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (boost::algorithm::iequals(text, texts[i], std::locale())) return static_cast<E>(i);
  }
  return std::nullopt;
}

// Enumerator to its schema text; throws std::runtime_error("Invalid NAME") for any other value.
template <SchemaEnum E>
std::string EnumToText(E value) {
  const auto index = static_cast<long long>(value);
  const auto& texts = EnumTraits<E>::texts;
  if (index < 0 || index >= static_cast<long long>(texts.size())) {
    throw std::runtime_error(std::string("Invalid ") + EnumTraits<E>::name);
  }
  return texts[static_cast<std::size_t>(index)];
}

// Values that are written as text but are neither numbers nor strings (durations) specialise this
// with `static std::optional<V> Read(const std::string&)` and `static std::string Write(const V&)`.
template <class V>
struct TextCodec;

namespace schema {

template <class V>
concept HasTextCodec = requires(const std::string& s, const V& v) {
  { TextCodec<V>::Read(s) } -> std::same_as<std::optional<V>>;
  { TextCodec<V>::Write(v) } -> std::convertible_to<std::string>;
};

// A nested schema value: built from a node and written under a given name.
template <class V>
concept NestedValue = std::constructible_from<V, pugi::xml_node> && requires(const V& v, const std::string& n) {
  { v.ToXml(n) } -> std::convertible_to<std::string>;
};

// A value that carries its own element name (XmlElementValue).
template <class V>
concept SelfNamedValue = std::constructible_from<V, pugi::xml_node> && requires(const V& v) {
  { v.ToXml() } -> std::convertible_to<std::string>;
};

inline const char* TextOf(const pugi::xml_text& t) { return t.get(); }
inline const char* TextOf(const pugi::xml_attribute& a) { return a.value(); }

// The default conversions (pugixml's with default 0/false, Base64 for bytes, the readers for
// enumerations and text codecs).
struct DefaultCodec {
  template <class V, class S>
  static std::optional<V> Read(const S& s) {
    if constexpr (std::is_same_v<V, std::string>) {
      return std::string(TextOf(s));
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
      return utility::Base64Decode(TextOf(s));
    } else if constexpr (SchemaEnum<V>) {
      return EnumFromText<V>(TextOf(s));
    } else {
      static_assert(HasTextCodec<V>, "no conversion for this member type");
      return TextCodec<V>::Read(TextOf(s));
    }
  }

  template <class V>
  static std::string Write(const V& v) {
    if constexpr (std::is_same_v<V, std::string>) {
      return XmlEscape(v);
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
};

// Read as a signed 32-bit number (pugixml's clamping rules) and held in 64 bits.
struct Int32Widened {
  template <class V, class S>
  static std::optional<V> Read(const S& s) {
    return static_cast<V>(s.as_int(0));
  }
  template <class V>
  static std::string Write(const V& v) {
    return absl::StrCat(v);
  }
};

// A text written exactly as stored, without escaping (xs:dateTime texts).
struct RawText {
  template <class V, class S>
  static std::optional<V> Read(const S& s) {
    return std::string(TextOf(s));
  }
  template <class V>
  static std::string Write(const V& v) {
    return v;
  }
};

enum class Place { kElement, kAttribute };

template <class T, class M, Place P, class Codec = DefaultCodec>
struct Field {
  using Member = M;
  using CodecType = Codec;
  static constexpr Place place = P;
  const char* local;    // compared with the local name of children or attributes
  const char* written;  // the name written (prefix included for elements)
  M T::*member;
};

template <class Codec = DefaultCodec, class T, class M>
constexpr Field<T, M, Place::kElement, Codec> Element(const char* local, const char* written, M T::*member) {
  return {local, written, member};
}

template <class Codec = DefaultCodec, class T, class M>
constexpr Field<T, M, Place::kAttribute, Codec> Attribute(const char* name, M T::*member) {
  return {name, name, member};
}

template <class M>
struct MemberShape {
  static constexpr bool kOptional = false;
  static constexpr bool kRepeated = false;
};
template <class V>
struct MemberShape<std::optional<V>> {
  static constexpr bool kOptional = true;
  static constexpr bool kRepeated = false;
  using Value = V;
};
template <class V>
  requires(!std::is_same_v<V, std::uint8_t>)
struct MemberShape<std::vector<V>> {
  static constexpr bool kOptional = false;
  static constexpr bool kRepeated = true;
  using Value = V;
};

template <class V, class Codec>
std::optional<V> ReadChild(const pugi::xml_node& child) {
  if constexpr (NestedValue<V> || SelfNamedValue<V>) {
    return V(child);
  } else {
    return Codec::template Read<V>(child.text());
  }
}

template <class V, class Codec>
std::string WriteChild(const char* written, const V& value) {
  if constexpr (SelfNamedValue<V>) {
    return value.ToXml();
  } else if constexpr (NestedValue<V>) {
    return value.ToXml(written);
  } else {
    return absl::StrCat("<", written, ">", Codec::Write(value), "</", written, ">");
  }
}

template <class T, class F>
void ReadElementField(T& object, const F& field, const char* local, const pugi::xml_node& child) {
  if constexpr (F::place == Place::kElement) {
    if (std::string_view(field.local) != local) return;
    using M = typename F::Member;
    using Shape = MemberShape<M>;
    static_assert(Shape::kOptional || Shape::kRepeated, "members are optionals or vectors");
    using V = typename Shape::Value;
    auto value = ReadChild<V, typename F::CodecType>(child);
    if constexpr (Shape::kOptional) {
      object.*(field.member) = std::move(value);
    } else if (value) {
      (object.*(field.member)).push_back(std::move(*value));
    }
  }
}

// A repeated integer attribute: blank-separated decimal items.
inline std::vector<std::int32_t> ReadIntList(const char* text) {
  std::vector<std::int32_t> items;
  const char* p = text;
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
    items.push_back(static_cast<std::int32_t>(std::strtol(std::string(start, p).c_str(), nullptr, 10)));
  }
  return items;
}

template <class T, class F>
void ReadAttributeField(T& object, const F& field, const std::string& local, const pugi::xml_attribute& attr) {
  if constexpr (F::place == Place::kAttribute) {
    if (local != field.local) return;
    using M = typename F::Member;
    if constexpr (std::is_same_v<M, std::vector<std::int32_t>>) {
      object.*(field.member) = ReadIntList(attr.value());
    } else {
      using V = typename MemberShape<M>::Value;
      object.*(field.member) = F::CodecType::template Read<V>(attr);
    }
  }
}

template <class T>
void ParseFields(T& object, const pugi::xml_node& node) {
  constexpr auto fields = T::Fields();
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string local = StripNamespacePrefix(child.name());
    std::apply([&](const auto&... field) { (ReadElementField(object, field, local.c_str(), child), ...); }, fields);
  }
  for (const pugi::xml_attribute& attr : node.attributes()) {
    const std::string local = StripNamespacePrefix(attr.name());
    std::apply([&](const auto&... field) { (ReadAttributeField(object, field, local, attr), ...); }, fields);
  }
}

template <class T, class F>
void WriteField(const T& object, const F& field, std::string& attributes, std::string& children, bool& hasElements) {
  using M = typename F::Member;
  using Codec = typename F::CodecType;
  const M& member = object.*(field.member);
  if constexpr (F::place == Place::kAttribute) {
    if constexpr (std::is_same_v<M, std::vector<std::int32_t>>) {
      absl::StrAppend(&attributes, ToXmlAttribute(field.written, member));
    } else if (member) {
      absl::StrAppend(&attributes, " ", field.written, "=\"", Codec::Write(*member), "\"");
    }
  } else {
    hasElements = true;
    using Shape = MemberShape<M>;
    using V = typename Shape::Value;
    if constexpr (Shape::kOptional) {
      if (member) absl::StrAppend(&children, WriteChild<V, Codec>(field.written, *member));
    } else {
      for (const V& item : member) absl::StrAppend(&children, WriteChild<V, Codec>(field.written, item));
    }
  }
}

template <class T>
std::string WriteFields(const T& object, const std::string& name) {
  constexpr auto fields = T::Fields();
  std::string attributes;
  std::string children;
  bool hasElements = false;
  std::apply([&](const auto&... field) { (WriteField(object, field, attributes, children, hasElements), ...); },
             fields);
  if (!hasElements) return absl::StrCat("<", name, attributes, "/>");
  return absl::StrCat("<", name, attributes, ">", children, "</", name, ">");
}

template <class M>
bool MemberEqual(const M& a, const M& b) {
  if constexpr (MemberShape<M>::kRepeated) {
    return a.size() == b.size() && std::is_permutation(a.begin(), a.end(), b.begin(), b.end());
  } else {
    return a == b;
  }
}

template <class T>
bool EqualFields(const T& a, const T& b) {
  constexpr auto fields = T::Fields();
  return std::apply([&](const auto&... field) { return (MemberEqual(a.*(field.member), b.*(field.member)) && ...); },
                    fields);
}

}  // namespace schema
}  // namespace onvif

// Declares the three generated operations of a schema value struct whose `Fields()` lists its members.
#define ONVIF_SCHEMA_OPERATIONS(Type)                                                              \
  explicit Type(const pugi::xml_node& node) { ::onvif::schema::ParseFields(*this, node); }        \
  bool operator==(const Type& other) const { return ::onvif::schema::EqualFields(*this, other); } \
  std::string ToXml(const std::string& name) const { return ::onvif::schema::WriteFields(*this, name); }
