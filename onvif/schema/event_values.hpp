#pragma once
// Event values: the pull-point subscription reference, the event service's capabilities, the
// digital-input branch of the topic tree, message descriptions and item lists, and notification
// filters. Plain values (onvif/schema/fields.hpp): no shared state, safe to use from any thread.
#include <optional>
#include <string>
#include <vector>

#include "onvif/schema/fields.hpp"
#include "onvif/schema/xml_element_value.hpp"

namespace onvif {

// wsa:EndpointReferenceType: the address and the reference parameters that later requests on the
// subscription echo. A reference without parameters writes no parameters element.
struct EndpointReferenceType {
  ONVIF_SCHEMA_VALUE(EndpointReferenceType,
                     "wsa:", (element, std::string, Address)(element, XmlElementValue, ReferenceParameters))
};

// tt:SimpleItemDescription and tt:ElementItemDescription: both attributes always written.
struct SimpleItemDescription {
  ONVIF_SCHEMA_VALUE(SimpleItemDescription, "tt:", (attribute, std::string, Name)(attribute, std::string, Type))
};
struct ElementItemDescription {
  ONVIF_SCHEMA_VALUE(ElementItemDescription, "tt:", (attribute, std::string, Name)(attribute, std::string, Type))
};

// tt:ItemListDescription.
struct ItemListDescription {
  ONVIF_SCHEMA_VALUE(ItemListDescription, "tt:",
                     (element, std::vector<onvif::SimpleItemDescription>,
                      SimpleItemDescription)(element, std::vector<onvif::ElementItemDescription>,
                                             ElementItemDescription))
};

// tt:MessageDescription: IsProperty is false until an attribute sets it, and always written.
struct MessageDescription {
  ONVIF_SCHEMA_VALUE(MessageDescription, "tt:",
                     (attribute, bool, IsProperty)(element, std::vector<ItemListDescription>,
                                                   Source)(element, std::vector<ItemListDescription>,
                                                           Key)(element, std::vector<ItemListDescription>, Data))
};

// tt:ItemList/SimpleItem: its attribute names are compared whole, prefix included.
struct SimpleItem {
  ONVIF_SCHEMA_VALUE(SimpleItem, "tt:",
                     (attribute.Exact(), std::optional<std::string>, Name)(attribute.Exact(),
                                                                           std::optional<std::string>, Value))
};

// tt:ItemList/ElementItem. Written by hand because it keeps its element, text and CDATA children in
// document order: a text or CDATA child becomes a nameless item, written back as its escaped text.
// Comment and processing-instruction children are skipped: they carry no value of the item, and
// kept as nameless items they would make two equal items compare unequal.
struct ElementItem {
  ElementItem() = default;
  explicit ElementItem(std::vector<XmlElementValue> children) : Children(std::move(children)) {}
  explicit ElementItem(const pugi::xml_node& node);
  bool operator==(const ElementItem& other) const;
  std::string ToXml(const std::string& name) const;
  void AppendXml(std::string& out, const schema::QName& name) const;

  std::vector<XmlElementValue> Children;
};

// tt:ItemList.
struct ItemList {
  ONVIF_SCHEMA_VALUE(ItemList, "tt:",
                     (element, std::vector<onvif::SimpleItem>, SimpleItem)(element, std::vector<onvif::ElementItem>,
                                                                           ElementItem))
};

// The digital-input branch of the topic tree; each level is flagged wstop:topic="true" and always
// writes the level below it.
struct DigitalInputTopic {
  static constexpr schema::Form kForm{.declarations = " wstop:topic=\"true\""};
  ONVIF_SCHEMA_VALUE(DigitalInputTopic, "", (element.Prefixed("tt:"), onvif::MessageDescription, MessageDescription))
};
struct TriggerTopic {
  static constexpr schema::Form kForm{.declarations = " wstop:topic=\"true\""};
  ONVIF_SCHEMA_VALUE(TriggerTopic, "", (element, DigitalInputTopic, DigitalInput))
};
struct DeviceTopic {
  static constexpr schema::Form kForm{.declarations = " wstop:topic=\"true\""};
  ONVIF_SCHEMA_VALUE(DeviceTopic, "", (element, TriggerTopic, Trigger))
};

// wstop:TopicSetType: only the tns1:Device branch is kept.
struct TopicSetType {
  ONVIF_SCHEMA_VALUE(TopicSetType, "", (element.Prefixed("tns1:"), DeviceTopic, Device))
};

// wsnt:TopicExpressionType and wsnt:QueryExpressionType: the expression is the element's text.
struct TopicExpressionType {
  ONVIF_SCHEMA_VALUE(TopicExpressionType,
                     "wsnt:", (attribute, std::optional<std::string>, Dialect)(text, std::string, Expression))
};
struct QueryExpressionType {
  ONVIF_SCHEMA_VALUE(QueryExpressionType,
                     "wsnt:", (attribute, std::optional<std::string>, Dialect)(text, std::string, Expression))
};

// wsnt:FilterType.
struct FilterType {
  ONVIF_SCHEMA_VALUE(FilterType, "wsnt:",
                     (element, std::vector<TopicExpressionType>,
                      TopicExpression)(element, std::vector<QueryExpressionType>, MessageContent))
};

namespace event {

// tev:Capabilities: attributes only, always written with an end tag.
struct Capabilities {
  static constexpr schema::Form kForm{.end_tag = true};
  ONVIF_SCHEMA_VALUE(
      Capabilities, "tev:",
      (attribute, std::optional<bool>, WSSubscriptionPolicySupport)(attribute, std::optional<bool>, WSPullPointSupport)(
          attribute, std::optional<bool>, WSPausableSubscriptionManagerInterfaceSupport)(attribute, std::optional<int>,
                                                                                         MaxNotificationProducers)(
          attribute, std::optional<int>, MaxPullPoints)(attribute, std::optional<bool>, PersistentNotificationStorage))
  ONVIF_SCHEMA_TO_ELEMENT(Capabilities)
};

}  // namespace event
}  // namespace onvif
