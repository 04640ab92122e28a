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
#include <string>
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

  // Equal names and texts, and attributes and children equal regardless of order.
  bool operator==(const XmlElementValue& other) const;

  // "<name" + inherited declarations + attrs + ">" + escaped text + children + "</name>"; never the
  // "/>" form. An inherited declaration is written only where the enclosing output does not already
  // bind its prefix to the same namespace.
  std::string ToXml() const;

  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<XmlElementValue> children;
  // ("xmlns:p" or "xmlns", namespace) for each prefix of the name and attribute names that an
  // ancestor, not the element itself, declared in the parsed document. Not part of the comparison.
  std::vector<std::shared_ptr<const NamespaceDeclaration>> namespaces;

 private:
  struct Scope;
  XmlElementValue(const pugi::xml_node& node, int depth, ReplyDecoding& decoding);
  void AppendXml(std::string& out, const Scope* scope) const;
};

}  // namespace onvif
