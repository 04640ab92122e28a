#pragma once
// The shared XML element and attribute writers of the ONVIF schema values, and the name helper
// every parse constructor compares through. Texts are escaped with XmlEscape; numbers are written in
// decimal, floats with printf "%f", booleans as "true"/"false".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/strings/str_cat.h>

namespace onvif {

// The local part of a qualified XML name: the text after its last ':' (the whole name without one).
std::string StripNamespacePrefix(const std::string& name);

// What AppendXmlEscaped writes for tabs, line feeds and carriage returns.
enum class XmlWhitespace {
  kRaw,           // the characters themselves, as XmlEscape does
  kAsReferences,  // "&#9;", "&#10;" and "&#13;": an attribute value then reads back unchanged (a reader
                  // turns raw ones into blanks), and the text takes no more than one line
};

// Appends `text` with the five XML special characters replaced as XmlEscape does, and tabs and line
// breaks as `whitespace` says.
void AppendXmlEscaped(std::string& out, std::string_view text, XmlWhitespace whitespace = XmlWhitespace::kRaw);

// "true" or "false".
const char* BoolToXmlText(bool value);
// printf "%f": six decimals.
std::string FloatToXmlText(float value);

// "<name>text</name>", or "" when the value is unset.
std::string ToXmlElement(const std::string& name, const std::optional<std::string>& value);
std::string ToXmlElement(const std::string& name, const std::optional<bool>& value);
std::string ToXmlElement(const std::string& name, const std::optional<std::int32_t>& value);
std::string ToXmlElement(const std::string& name, const std::optional<std::int64_t>& value);
std::string ToXmlElement(const std::string& name, const std::optional<std::uint32_t>& value);
std::string ToXmlElement(const std::string& name, const std::optional<float>& value);
// A set text (xs:dateTime texts among others; callers test the optional first). Escaped like every
// other text: a valid date-time holds nothing to escape, and no other text may reach the wire raw.
std::string ToXmlElement(const std::string& name, const std::string& text);

// One escaped element per item, in order; "" for an empty vector.
std::string ToXmlElements(const std::string& name, const std::vector<std::string>& values);

// One element per schema value (its ToXml under `name`), in order; "" for an empty vector.
template <class T>
requires requires(const T& v, const std::string& n) {
  { v.ToXml(n) } -> std::convertible_to<std::string>;
}
std::string ToXmlElements(const std::string& name, const std::vector<T>& values) {
  std::string out;
  for (const T& value : values) absl::StrAppend(&out, value.ToXml(name));
  return out;
}

// " name=\"value\"" (with the leading blank), or "" when the value is unset.
std::string ToXmlAttribute(const std::string& name, const std::optional<std::string>& value);
std::string ToXmlAttribute(const std::string& name, const std::optional<bool>& value);
std::string ToXmlAttribute(const std::string& name, const std::optional<std::int32_t>& value);
std::string ToXmlAttribute(const std::string& name, const std::optional<float>& value);
// The items in decimal joined by single blanks; always written (an empty vector gives an empty value).
std::string ToXmlAttribute(const std::string& name, const std::vector<std::int32_t>& values);

}  // namespace onvif
