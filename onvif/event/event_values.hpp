/*
 * Event reply values, each built from a pugixml node by matching its children or attributes on
 * local name, so any namespace prefix is accepted. Whatever the node lacks keeps its default: an
 * empty Address, an empty XmlElementValue, or an empty optional.
 */
#pragma once
// The schema values the event replies are read into. Stand-ins until the schema value families
// land; each reads its element by local names like every schema value. No state shared; any thread.
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "onvif/operation_table.hpp"
#include "onvif/schema/xml_element_value.hpp"

namespace onvif {

struct EndpointReferenceType {
  EndpointReferenceType() = default;
  explicit EndpointReferenceType(const pugi::xml_node& node) {
    // Only element children are looked at, so text and comment nodes are skipped. If Address or
    // ReferenceParameters is repeated, the last one wins.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      const std::string local = reply::LocalName(child.name());
      if (local == "Address") Address = child.text().get();
      if (local == "ReferenceParameters") ReferenceParameters = XmlElementValue(child);
    }
  }
  std::string Address;
  XmlElementValue ReferenceParameters;
};

struct TopicSetType {
  TopicSetType() = default;
  // The whole node is kept as one XmlElementValue and is not split into topics.
  explicit TopicSetType(const pugi::xml_node& node) : TopicSet(node) {}
  XmlElementValue TopicSet;
};

namespace event {

struct Capabilities {
  Capabilities() = default;
  explicit Capabilities(const pugi::xml_node& node) {
    // The values come from the node's own attributes, not from its children, and a repeated
    // attribute overwrites the earlier one. pugixml's as_bool and as_int turn unparseable text
    // into false and 0, so such an attribute still fills its optional.
    for (const pugi::xml_attribute attribute : node.attributes()) {
      const std::string local = reply::LocalName(attribute.name());
      if (local == "WSSubscriptionPolicySupport") WSSubscriptionPolicySupport = attribute.as_bool();
      if (local == "WSPullPointSupport") WSPullPointSupport = attribute.as_bool();
      if (local == "WSPausableSubscriptionManagerInterfaceSupport") {
        WSPausableSubscriptionManagerInterfaceSupport = attribute.as_bool();
      }
      if (local == "PersistentNotificationStorage") PersistentNotificationStorage = attribute.as_bool();
      if (local == "MaxNotificationProducers") MaxNotificationProducers = attribute.as_int();
      if (local == "MaxPullPoints") MaxPullPoints = attribute.as_int();
    }
  }
  std::optional<bool> WSSubscriptionPolicySupport;
  std::optional<bool> WSPullPointSupport;
  std::optional<bool> WSPausableSubscriptionManagerInterfaceSupport;
  std::optional<bool> PersistentNotificationStorage;
  std::optional<int> MaxNotificationProducers;
  std::optional<int> MaxPullPoints;
};

}  // namespace event
}  // namespace onvif
