#pragma once
// One XML element of any shape, kept as received: name (prefix included), attributes in document
// order, the first text, and the element children. Used where the schema allows arbitrary content
// and for WS-Addressing reference parameters that are echoed back in later requests. A parsed
// element also refers to the namespace declarations of its ancestors that its own name and
// attribute names rely on, so that a copy written on its own (an echoed reference parameter) is
// still namespace-well-formed. Those declarations are shared, immutable, between the elements that
// rely on them (one copy per declaring attribute of a reply), so a long namespace name declared once
// is held once however many elements use it. Otherwise a plain value; const operations may run
// concurrently.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "onvif/schema/reply_decoding.hpp"

namespace onvif {

class XmlElementValue {
 public:
  // Elements nested deeper than this below the parsed node are not kept. Replies that nest deeper
  // are refused before they are parsed into values, so this only guards direct callers.
  static constexpr int kMaxDepth = 64;

  XmlElementValue() = default;
  XmlElementValue(std::string name, std::vector<std::pair<std::string, std::string>> attributes, std::string text,
                  std::vector<XmlElementValue> children);
  explicit XmlElementValue(const pugi::xml_node& node);
  // The element, text and CDATA children of `node`, each read as the constructor reads an element (a
  // text child as a value without a name whose text is the child's).
  static std::vector<XmlElementValue> ReadChildren(const pugi::xml_node& node);

  // Equal names and texts, and attributes and children equal regardless of order.
  bool operator==(const XmlElementValue& other) const;

  // "<name" + inherited declarations + attrs + ">" + escaped text + children + "</name>"; never the
  // "/>" form. The declarations that the element and its descendants inherit are written once, on
  // the element itself; one is written further down only where it must differ from what is bound
  // there (a value made by hand that binds a prefix two ways). Texts and attribute values have their
  // tabs and line breaks written as character references too: the XML takes one line and reads back
  // to the same values.
  std::string ToXml() const;

  // For writing `elements` side by side inside one enclosing element that the caller writes: the
  // declarations they inherit, each prefix once, for the caller to put on the enclosing element.
  // A prefix in `enclosing_uses` (used by the enclosing output itself, "" for its default namespace)
  // and any prefix the elements need bound two ways is left out: the elements that need it declare
  // it themselves.
  static std::vector<NamespaceDeclaration> SharedDeclarations(std::span<const XmlElementValue> elements,
                                                              std::span<const std::string_view> enclosing_uses = {});
  // An attribute given as ("name", "value").
  using Attribute = std::pair<std::string_view, std::string_view>;
  // Appends `elements` side by side inside an enclosing element that declares `shared` (what
  // SharedDeclarations returned, which they then do not repeat), with `marker`, when given, written
  // after the own attributes of each of them.
  static void AppendXml(std::string& out, std::span<const XmlElementValue> elements,
                        const std::vector<NamespaceDeclaration>& shared, const Attribute* marker = nullptr);
  // Whether AppendXml would append exactly `expected`. The elements are written and compared one at
  // a time: no copy of the whole is made.
  static bool WritesAs(std::string_view expected, std::span<const XmlElementValue> elements,
                       const std::vector<NamespaceDeclaration>& shared, const Attribute* marker = nullptr);
  // Appends ` xmlns:p="namespace"` for each of `declarations` (for the enclosing element of
  // AppendXml), the namespaces escaped as ToXml escapes attribute values.
  static void AppendDeclarations(std::string& out, std::span<const NamespaceDeclaration> declarations);

  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<XmlElementValue> children;
  // ("xmlns:p" or "xmlns", namespace) for each prefix of the name and attribute names that an
  // ancestor, not the element itself, declared in the parsed document. Not part of the comparison.
  std::vector<std::shared_ptr<const NamespaceDeclaration>> namespaces;

 private:
  class Reader;
  class Writer;
  explicit XmlElementValue(std::string name) : name(std::move(name)) {}
};

}  // namespace onvif
