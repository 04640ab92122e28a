#pragma once
// Turns one row of an enumeration table into the enumeration, its traits, its reader
// `onvif::Get<Reader>` and `onvif::ToString`. A table is an X-macro file of rows
//   ONVIF_ENUM(NAME, Reader, (Id, "Text")(Id2, "Text2", "alias"))
// in enumerator order; extra texts after the schema text are aliases that the reader also accepts.
// Expand it inside namespace onvif with ONVIF_ENUM defined as ONVIF_ENUM_DECLARE. Pure functions.
#include <array>
#include <optional>
#include <string>

#include <boost/preprocessor/comparison/greater.hpp>
#include <boost/preprocessor/control/iif.hpp>
#include <boost/preprocessor/punctuation/comma_if.hpp>
#include <boost/preprocessor/seq/for_each.hpp>
#include <boost/preprocessor/seq/for_each_i.hpp>
#include <boost/preprocessor/seq/size.hpp>
#include <boost/preprocessor/seq/variadic_seq_to_seq.hpp>
#include <boost/preprocessor/stringize.hpp>
#include <boost/preprocessor/tuple/eat.hpp>
#include <boost/preprocessor/tuple/elem.hpp>
#include <boost/preprocessor/tuple/size.hpp>

#include "onvif/schema/fields.hpp"

#define ONVIF_DETAIL_ENUM_ID(r, data, i, value) BOOST_PP_COMMA_IF(i) BOOST_PP_TUPLE_ELEM(0, value)
#define ONVIF_DETAIL_ENUM_TEXT(r, data, i, value) BOOST_PP_COMMA_IF(i) BOOST_PP_TUPLE_ELEM(1, value)
#define ONVIF_DETAIL_ENUM_ALIAS_ROW(value, i) {BOOST_PP_TUPLE_ELEM(2, value), i},
#define ONVIF_DETAIL_ENUM_ALIAS(r, data, i, value)                                                                  \
  BOOST_PP_IIF(BOOST_PP_GREATER(BOOST_PP_TUPLE_SIZE(value), 2), ONVIF_DETAIL_ENUM_ALIAS_ROW, BOOST_PP_TUPLE_EAT(2)) \
  (value, i)

#define ONVIF_DETAIL_ENUM(NAME, Reader, Seq)                                                                        \
  enum class NAME { BOOST_PP_SEQ_FOR_EACH_I(ONVIF_DETAIL_ENUM_ID, _, Seq) };                                        \
  template <>                                                                                                       \
  struct EnumTraits<NAME> {                                                                                         \
    static constexpr const char* name = BOOST_PP_STRINGIZE(NAME);                                                   \
    static constexpr std::array<const char*, BOOST_PP_SEQ_SIZE(Seq)> texts = {                                      \
        BOOST_PP_SEQ_FOR_EACH_I(ONVIF_DETAIL_ENUM_TEXT, _, Seq)};                                                   \
    static constexpr EnumAlias aliases[] = {BOOST_PP_SEQ_FOR_EACH_I(ONVIF_DETAIL_ENUM_ALIAS, _, Seq){nullptr, -1}}; \
  };                                                                                                                \
  inline std::optional<NAME> Get##Reader(const std::string& text) { return EnumFromText<NAME>(text); }              \
  inline std::string ToString(NAME value) { return EnumToText(value); }

#define ONVIF_ENUM_DECLARE(NAME, Reader, Values) ONVIF_DETAIL_ENUM(NAME, Reader, BOOST_PP_VARIADIC_SEQ_TO_SEQ(Values))

namespace onvif {

// The element writer of an optional enumeration: its schema text, or "" when unset.
template <SchemaEnum E>
std::string ToXmlElement(const std::string& name, const std::optional<E>& value) {
  return value ? absl::StrCat("<", name, ">", EnumTextOf(*value), "</", name, ">") : std::string();
}

}  // namespace onvif
