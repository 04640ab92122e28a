#pragma once
// One XML element of any shape, kept as received: name (prefix included), attributes in document
// order, the first text, and the element children. Used where the schema allows arbitrary content
// and for WS-Addressing reference parameters that are echoed back in later requests.
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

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

  // "<name attrs>" + escaped text + children + "</name>"; never the "/>" form.
  std::string ToXml() const;

  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<XmlElementValue> children;

 private:
  XmlElementValue(const pugi::xml_node& node, int depth);
  void AppendXml(std::string& out) const;
};

}  // namespace onvif
