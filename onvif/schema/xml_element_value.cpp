#include "onvif/schema/xml_element_value.hpp"

#include <algorithm>

#include <absl/strings/str_cat.h>

#include "utility/encoding.hpp"

namespace onvif {

XmlElementValue::XmlElementValue(std::string name_, std::vector<std::pair<std::string, std::string>> attributes_,
                                 std::string text_, std::vector<XmlElementValue> children_)
    : name(std::move(name_)),
      attributes(std::move(attributes_)),
      text(std::move(text_)),
      children(std::move(children_)) {}

namespace {

// "xmlns:p" for a qualified name p:x, "xmlns" for an unprefixed element name, "" when nothing needs
// declaring (unprefixed attributes, the reserved xml and xmlns prefixes).
std::string DeclarationFor(std::string_view qualified, bool is_element) {
  const std::size_t colon = qualified.find(':');
  if (colon == std::string_view::npos) return is_element ? "xmlns" : "";
  const std::string_view prefix = qualified.substr(0, colon);
  if (prefix == "xml" || prefix == "xmlns") return "";
  return absl::StrCat("xmlns:", std::string(prefix));
}

// The nearest ancestor's declaration of `declaration`, when the node itself has none.
pugi::xml_attribute InheritedNamespace(const pugi::xml_node& node, const std::string& declaration) {
  if (node.attribute(declaration.c_str())) return {};
  for (pugi::xml_node ancestor = node.parent(); ancestor; ancestor = ancestor.parent()) {
    if (const pugi::xml_attribute attr = ancestor.attribute(declaration.c_str())) return attr;
  }
  return {};
}

// What one element costs beyond the reply's own text.
std::size_t DecodedSize(const XmlElementValue& value) {
  return sizeof(XmlElementValue) + value.attributes.size() * sizeof(value.attributes[0]) +
         value.namespaces.size() * sizeof(value.namespaces[0]);
}

}  // namespace

XmlElementValue::XmlElementValue(const pugi::xml_node& node) {
  if (ReplyDecoding* decoding = ReplyDecoding::Current()) {
    *this = XmlElementValue(node, 0, *decoding);
  } else {
    // On its own the element still shares declarations among its descendants.
    ReplyDecoding own(static_cast<std::size_t>(-1));
    *this = XmlElementValue(node, 0, own);
  }
}

XmlElementValue::XmlElementValue(const pugi::xml_node& node, int depth, ReplyDecoding& decoding)
    : name(node.name()), text(node.text().get()) {
  for (const pugi::xml_attribute& attr : node.attributes()) attributes.emplace_back(attr.name(), attr.value());
  if (node.type() == pugi::node_element) {
    auto inherit = [&](std::string_view qualified, bool is_element) {
      const std::string declaration = DeclarationFor(qualified, is_element);
      if (declaration.empty()) return;
      for (const auto& known : namespaces) {
        if (known->first == declaration) return;
      }
      const pugi::xml_attribute declaring = InheritedNamespace(node, declaration);
      // An inherited empty default namespace needs no declaration.
      if (!declaring || (declaration == "xmlns" && *declaring.value() == '\0')) return;
      namespaces.push_back(decoding.Declaration(declaring.internal_object(), declaration, declaring.value()));
    };
    inherit(name, true);
    for (const auto& attribute : attributes) inherit(attribute.first, false);
  }
  ReplyDecoding::Charge(DecodedSize(*this));
  if (depth >= kMaxDepth) return;
  std::size_t count = 0;
  for (const pugi::xml_node& child : node.children()) count += child.type() == pugi::node_element;
  children.reserve(count);
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element) children.push_back(XmlElementValue(child, depth + 1, decoding));
  }
}

bool XmlElementValue::operator==(const XmlElementValue& other) const {
  return attributes.size() == other.attributes.size() && children.size() == other.children.size() &&
         name == other.name && text == other.text &&
         std::is_permutation(attributes.begin(), attributes.end(), other.attributes.begin(), other.attributes.end()) &&
         std::is_permutation(children.begin(), children.end(), other.children.begin(), other.children.end());
}

// The declarations that the output written so far binds around an element: a chain through the
// enclosing elements.
struct XmlElementValue::Scope {
  const std::vector<const NamespaceDeclaration*>* declarations;        // written inherited ones
  const std::vector<std::pair<std::string, std::string>>* attributes;  // the element's own
  const Scope* outer;

  bool Binds(const NamespaceDeclaration& declaration) const {
    for (const Scope* scope = this; scope; scope = scope->outer) {
      for (const NamespaceDeclaration* written : *scope->declarations) {
        if (written->first == declaration.first)
          return written == &declaration || written->second == declaration.second;
      }
      for (const auto& [attr_name, value] : *scope->attributes) {
        if (attr_name == declaration.first) return value == declaration.second;
      }
    }
    return false;
  }
};

void XmlElementValue::AppendXml(std::string& out, const Scope* scope) const {
  absl::StrAppend(&out, "<", name);
  std::vector<const NamespaceDeclaration*> written;
  for (const auto& declaration : namespaces) {
    if (scope && scope->Binds(*declaration)) continue;
    absl::StrAppend(&out, " ", declaration->first, "=\"", XmlEscape(declaration->second), "\"");
    written.push_back(declaration.get());
  }
  for (const auto& [attrName, value] : attributes) absl::StrAppend(&out, " ", attrName, "=\"", XmlEscape(value), "\"");
  absl::StrAppend(&out, ">", XmlEscape(text));
  const Scope inner{&written, &attributes, scope};
  for (const XmlElementValue& child : children) child.AppendXml(out, &inner);
  absl::StrAppend(&out, "</", name, ">");
}

std::string XmlElementValue::ToXml() const {
  std::string out;
  AppendXml(out, nullptr);
  return out;
}

}  // namespace onvif
