/*
 * Builds the XML pieces of the schema values: escaped text, boolean and float text, and elements
 * and attributes that come out empty when their optional value is unset. Each ToXmlElement and
 * ToXmlAttribute overload turns its value into text and escapes strings through XmlEscape. It then
 * wraps the result with the private Element or Attribute helper. AppendXmlEscaped is the
 * lower-level escaper, copying runs of ordinary characters in one piece.
 */
#include "onvif/schema/xml_writers.hpp"

#include <cstdio>

#include <absl/strings/str_join.h>

#include "utility/encoding.hpp"

namespace onvif {

std::string StripNamespacePrefix(const std::string& name) {
  // rfind takes the last colon, so "a:b:c" gives "c", and a name ending in ':' gives an empty
  // local part.
  const std::size_t colon = name.rfind(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

void AppendXmlEscaped(std::string& out, std::string_view text, XmlWhitespace whitespace) {
  // Runs without special characters are copied in one piece; most texts are a single run.
  const bool references = whitespace == XmlWhitespace::kAsReferences;
  std::size_t start = 0;
  // `start` marks the first character not yet copied. For "a<b", i = 1 appends "a" and "&lt;" and
  // sets start to 2, and the tail append after the loop adds "b".
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      // With kRaw the whitespace cases leave `entity` null, so tabs and line breaks stay inside
      // the ordinary run.
      case '\t':
        entity = references ? "&#9;" : nullptr;
        break;
      case '\n':
        entity = references ? "&#10;" : nullptr;
        break;
      case '\r':
        entity = references ? "&#13;" : nullptr;
        break;
      case '&':
        entity = "&amp;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '\'':
        entity = "&apos;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      default:
        break;
    }
    if (entity == nullptr) continue;
    out.append(text.data() + start, i - start);
    out += entity;
    start = i + 1;
  }
  // Appends the final run, which is the whole text when nothing needed escaping and nothing at all
  // for an empty text.
  out.append(text.data() + start, text.size() - start);
}

const char* BoolToXmlText(bool value) { return value ? "true" : "false"; }

std::string FloatToXmlText(float value) {
  char buffer[64];
  // snprintf returns the length the output needs without its terminator, so a value below the
  // buffer size means the text fitted.
  const int n = std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof(buffer)) return std::string(buffer, n);
  // Only huge magnitudes need more room than the stack buffer.
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), "%f", static_cast<double>(value));
  big.resize(static_cast<std::size_t>(n));
  return big;
}

namespace {

// Neither helper escapes: `name` is written as given, and callers pass text that is already
// escaped or holds nothing to escape.
std::string Element(const std::string& name, const std::string& text) {
  return absl::StrCat("<", name, ">", text, "</", name, ">");
}

std::string Attribute(const std::string& name, const std::string& text) {
  return absl::StrCat(" ", name, "=\"", text, "\"");
}

}  // namespace

std::string ToXmlElement(const std::string& name, const std::optional<std::string>& value) {
  return value ? Element(name, XmlEscape(*value)) : std::string();
}
std::string ToXmlElement(const std::string& name, const std::optional<bool>& value) {
  return value ? Element(name, BoolToXmlText(*value)) : std::string();
}
std::string ToXmlElement(const std::string& name, const std::optional<std::int32_t>& value) {
  return value ? Element(name, absl::StrCat(*value)) : std::string();
}
std::string ToXmlElement(const std::string& name, const std::optional<std::int64_t>& value) {
  return value ? Element(name, absl::StrCat(*value)) : std::string();
}
std::string ToXmlElement(const std::string& name, const std::optional<std::uint32_t>& value) {
  return value ? Element(name, absl::StrCat(*value)) : std::string();
}
std::string ToXmlElement(const std::string& name, const std::optional<float>& value) {
  return value ? Element(name, FloatToXmlText(*value)) : std::string();
}
std::string ToXmlElement(const std::string& name, const std::string& text) { return Element(name, XmlEscape(text)); }

std::string ToXmlElements(const std::string& name, const std::vector<std::string>& values) {
  std::string out;
  // Appends each element straight into `out` instead of building a separate string per item.
  for (const std::string& value : values) absl::StrAppend(&out, "<", name, ">", XmlEscape(value), "</", name, ">");
  return out;
}

std::string ToXmlAttribute(const std::string& name, const std::optional<std::string>& value) {
  return value ? Attribute(name, XmlEscape(*value)) : std::string();
}
std::string ToXmlAttribute(const std::string& name, const std::optional<bool>& value) {
  return value ? Attribute(name, BoolToXmlText(*value)) : std::string();
}
std::string ToXmlAttribute(const std::string& name, const std::optional<std::int32_t>& value) {
  return value ? Attribute(name, absl::StrCat(*value)) : std::string();
}
std::string ToXmlAttribute(const std::string& name, const std::optional<float>& value) {
  return value ? Attribute(name, FloatToXmlText(*value)) : std::string();
}
std::string ToXmlAttribute(const std::string& name, const std::vector<std::int32_t>& values) {
  // The numbers are joined before escaping. An empty vector still writes the attribute, as
  // name="".
  return Attribute(name, XmlEscape(absl::StrJoin(values, " ")));
}

}  // namespace onvif
