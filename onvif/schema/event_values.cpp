#include "onvif/schema/event_values.hpp"

#include <algorithm>
#include <string_view>

namespace onvif {

ONVIF_SCHEMA_DEFINE(EndpointReferenceType)
ONVIF_SCHEMA_DEFINE(SimpleItemDescription)
ONVIF_SCHEMA_DEFINE(ElementItemDescription)
ONVIF_SCHEMA_DEFINE(ItemListDescription)
ONVIF_SCHEMA_DEFINE(MessageDescription)
ONVIF_SCHEMA_DEFINE(SimpleItem)
ONVIF_SCHEMA_DEFINE(ItemList)
ONVIF_SCHEMA_DEFINE(DigitalInputTopic)
ONVIF_SCHEMA_DEFINE(TriggerTopic)
ONVIF_SCHEMA_DEFINE(DeviceTopic)
ONVIF_SCHEMA_DEFINE(TopicExpressionType)
ONVIF_SCHEMA_DEFINE(QueryExpressionType)
ONVIF_SCHEMA_DEFINE(FilterType)

namespace event {
ONVIF_SCHEMA_DEFINE(Capabilities)
}  // namespace event

namespace {

std::string_view LocalName(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Copies the topics below `from` into `into`: a topic that `into` already holds (same local name) gets
// the children of both, level by level; a message description is copied whole.
void MergeTopics(const pugi::xml_node& from, pugi::xml_node into) {
  for (pugi::xml_node child = from.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    pugi::xml_node same;
    if (LocalName(child) != "MessageDescription") {
      for (pugi::xml_node held = into.first_child(); held; held = held.next_sibling()) {
        if (held.type() == pugi::node_element && LocalName(held) == LocalName(child)) {
          same = held;
          break;
        }
      }
    }
    if (!same) {
      into.append_copy(child);
      continue;
    }
    for (const pugi::xml_attribute attribute : child.attributes()) {
      if (!same.attribute(attribute.name())) same.append_copy(attribute);
    }
    MergeTopics(child, same);
  }
}

}  // namespace

// Written by hand for one rule: roots of the same name are one topic namespace (cameras list their
// own topics under a second tns1:Device root), so they are merged before the fields are read instead
// of the last one replacing the others.
TopicSetType::TopicSetType(const pugi::xml_node& node) {
  pugi::xml_document merged;
  pugi::xml_node root = merged.append_child(node.name());
  MergeTopics(node, root);
  schema::ParseFields(*this, root);
}
bool TopicSetType::operator==(const TopicSetType& other) const { return schema::EqualFields(*this, other); }
std::string TopicSetType::ToXml(const std::string& name) const { return schema::WriteFields(*this, name); }
void TopicSetType::AppendXml(std::string& out, const schema::QName& name) const {
  schema::AppendFields(*this, out, name);
}

ElementItem::ElementItem(const pugi::xml_node& node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element || child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      Children.emplace_back(child);
    }
  }
}

bool ElementItem::operator==(const ElementItem& other) const {
  return Children.size() == other.Children.size() &&
         std::is_permutation(Children.begin(), Children.end(), other.Children.begin(), other.Children.end());
}

void ElementItem::AppendXml(std::string& out, const schema::QName& name) const {
  schema::AppendStartTag(out, name);
  out += '>';
  for (const XmlElementValue& child : Children) {
    if (child.name.empty()) {
      AppendXmlEscaped(out, child.text);  // a text child: "<>...</>" would not be XML
    } else {
      out += child.ToXml();
    }
  }
  schema::AppendEndTag(out, name);
}

std::string ElementItem::ToXml(const std::string& name) const {
  std::string out;
  AppendXml(out, schema::QName{{}, name});
  return out;
}

}  // namespace onvif
