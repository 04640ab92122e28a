#include "onvif/schema/xml_element_value.hpp"

#include <algorithm>

#include <absl/strings/str_cat.h>

#include "utility/encoding.hpp"

namespace onvif {

XmlElementValue::XmlElementValue(std::string name_, std::vector<std::pair<std::string, std::string>> attributes_,
                                 std::string text_, std::vector<XmlElementValue> children_)
    : name(std::move(name_)), attributes(std::move(attributes_)), text(std::move(text_)), children(std::move(children_)) {}

XmlElementValue::XmlElementValue(const pugi::xml_node& node) : XmlElementValue(node, 0) {}

XmlElementValue::XmlElementValue(const pugi::xml_node& node, int depth) : name(node.name()), text(node.text().get()) {
  for (const pugi::xml_attribute& attr : node.attributes()) attributes.emplace_back(attr.name(), attr.value());
  if (depth >= kMaxDepth) return;
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element) children.push_back(XmlElementValue(child, depth + 1));
  }
}

bool XmlElementValue::operator==(const XmlElementValue& other) const {
  return attributes.size() == other.attributes.size() && children.size() == other.children.size() &&
         name == other.name && text == other.text &&
         std::is_permutation(attributes.begin(), attributes.end(), other.attributes.begin(), other.attributes.end()) &&
         std::is_permutation(children.begin(), children.end(), other.children.begin(), other.children.end());
}

void XmlElementValue::AppendXml(std::string& out) const {
  absl::StrAppend(&out, "<", name);
  for (const auto& [attrName, value] : attributes) absl::StrAppend(&out, " ", attrName, "=\"", XmlEscape(value), "\"");
  absl::StrAppend(&out, ">", XmlEscape(text));
  for (const XmlElementValue& child : children) child.AppendXml(out);
  absl::StrAppend(&out, "</", name, ">");
}

std::string XmlElementValue::ToXml() const {
  std::string out;
  AppendXml(out);
  return out;
}

}  // namespace onvif
