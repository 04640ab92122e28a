#include "onvif/schema/event_values.hpp"

#include <algorithm>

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
ONVIF_SCHEMA_DEFINE(TopicSetType)
ONVIF_SCHEMA_DEFINE(TopicExpressionType)
ONVIF_SCHEMA_DEFINE(QueryExpressionType)
ONVIF_SCHEMA_DEFINE(FilterType)

namespace event {
ONVIF_SCHEMA_DEFINE(Capabilities)
}  // namespace event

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
