#include "onvif/schema/event_values.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <absl/strings/str_cat.h>
#include <boost/container/small_vector.hpp>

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

// What the merged topic tree takes for `node` and its attributes, charged to the reply's decoding
// budget as the tree is built: pugixml's structures (eight pointers for a node, five for an
// attribute) and the copied names and values.
void ChargeCopied(const pugi::xml_node& node) {
  std::size_t bytes = 8 * sizeof(void*) + std::strlen(node.name()) + std::strlen(node.value());
  for (const pugi::xml_attribute& attribute : node.attributes()) {
    bytes += 5 * sizeof(void*) + std::strlen(attribute.name()) + std::strlen(attribute.value());
  }
  ReplyDecoding::Charge(bytes);
}

// Charges `node` and all below it, without recursion (a direct caller's tree may be of any depth).
void ChargeCopiedTree(const pugi::xml_node& node) {
  pugi::xml_node at = node;
  do {
    ChargeCopied(at);
    if (at.first_child()) {
      at = at.first_child();
      continue;
    }
    while (at != node && !at.next_sibling()) at = at.parent();
    if (at != node) at = at.next_sibling();
  } while (at != node);
}

// The elements that stand for one topic: the same-named topic of each root that has it, in
// document order. Almost always one, so kept inline.
using TopicSources = boost::container::small_vector<pugi::xml_node, 2>;

// Builds below `into` the children of the topic that `sources` stand for, keyed by local name in
// order of first appearance. Within one element a later child of a name replaces an earlier one, as
// reading does (the last Trigger of one root wins); across elements the children of a name are one
// topic and are merged level by level. A message description is a leaf: the last one is copied whole.
// With `roots` every child is a root of its own (the topic set's level), so same-named ones merge.
// One hash lookup per child: linear in the size of the tree.
void MergeTopics(const TopicSources& sources, pugi::xml_node into, bool roots) {
  // Its implicit move does not throw though small_vector's is not marked so: the nodes held inline are
  // plain handles, moved into the target's own inline room.
  // NOLINTNEXTLINE(bugprone-exception-escape)
  struct Topic {
    TopicSources sources;
    std::size_t origin;  // the element (or, for roots, the child) that gave the last source
  };
  std::size_t children = 0;
  for (const pugi::xml_node& source : sources) {
    for (pugi::xml_node child = source.first_child(); child; child = child.next_sibling()) ++children;
  }
  // The level's working tables, charged before they take room: a topic and a name entry (its node
  // and bucket) for each child.
  ReplyDecoding::Charge(children * (sizeof(Topic) + 8 * sizeof(void*)));
  std::vector<Topic> topics;
  topics.reserve(children);
  std::unordered_map<std::string_view, std::size_t> by_name;
  by_name.reserve(children);
  std::size_t origin = 0;
  for (std::size_t element = 0; element < sources.size(); ++element) {
    for (pugi::xml_node child = sources[element].first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      if (!roots) origin = element;
      const auto [entry, added] = by_name.try_emplace(LocalName(child), topics.size());
      if (added) {
        topics.push_back({{child}, origin});
      } else if (Topic& topic = topics[entry->second]; topic.origin == origin) {
        topic.sources.back() = child;
      } else {
        topic.sources.push_back(child);
        topic.origin = origin;
      }
      if (roots) ++origin;
    }
  }
  for (const Topic& topic : topics) {
    if (LocalName(topic.sources.back()) == "MessageDescription") {
      ChargeCopiedTree(topic.sources.back());
      into.append_copy(topic.sources.back());
    } else {
      const pugi::xml_node level = into.append_child(topic.sources.front().name());
      ChargeCopied(level);
      MergeTopics(topic.sources, level, false);
    }
  }
}

}  // namespace

// Written by hand for one rule: roots of the same name are one topic namespace (cameras list their
// own topics under a second tns1:Device root), so they are merged before the fields are read instead
// of the last one replacing the others.
TopicSetType::TopicSetType(const pugi::xml_node& node) {
  ReplyDecoding::TemporaryDocument merged;
  pugi::xml_node root = merged.append_child(node.name());
  MergeTopics({node}, root, true);
  schema::ParseFields(*this, root);
}
bool TopicSetType::operator==(const TopicSetType& other) const { return schema::EqualFields(*this, other); }
std::string TopicSetType::ToXml(const std::string& name) const { return schema::WriteFields(*this, name); }
void TopicSetType::AppendXml(std::string& out, const schema::QName& name) const {
  schema::AppendFields(*this, out, name);
}

ElementItem::ElementItem(const pugi::xml_node& node) : Children(XmlElementValue::ReadChildren(node)) {}

bool ElementItem::operator==(const ElementItem& other) const {
  return Children.size() == other.Children.size() &&
         std::is_permutation(Children.begin(), Children.end(), other.Children.begin(), other.Children.end());
}

void ElementItem::AppendXml(std::string& out, const schema::QName& name) const {
  // The declarations the children inherit go once on this element, except one for its own prefix.
  // (The prefix is in `name.prefix` with its colon, or still in `name.local` for a name given whole.)
  const std::string_view qualified = name.prefix.empty() ? name.local : name.prefix;
  const std::size_t colon = qualified.find(':');
  const std::string_view own_prefix[] = {colon == std::string_view::npos ? std::string_view()
                                                                         : qualified.substr(0, colon)};
  const std::vector<NamespaceDeclaration> shared = XmlElementValue::SharedDeclarations(Children, own_prefix);
  schema::AppendStartTag(out, name);
  XmlElementValue::AppendDeclarations(out, shared);
  out += '>';
  XmlElementValue::AppendXml(out, Children, shared);  // text children as their escaped text
  schema::AppendEndTag(out, name);
}

std::string ElementItem::ToXml(const std::string& name) const {
  std::string out;
  AppendXml(out, schema::QName{{}, name});
  return out;
}

}  // namespace onvif
