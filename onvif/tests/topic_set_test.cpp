// Reading a topic set whose tns1:Device topic comes as several roots: roots of the same name merge
// level by level, while within one root a later topic of a name replaces an earlier one.
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "onvif/schema/event_values.hpp"

namespace onvif {
namespace {

// A digital input topic whose message description names its one source item `item`.
std::string Input(const std::string& item, const std::string& prefix = "") {
  // `prefix` (e.g. "tns1:") writes the same topic under a qualified name, and the close tag is
  // built from the same prefix.
  return "<" + prefix + "DigitalInput wstop:topic=\"true\"><tt:MessageDescription IsProperty=\"true\"><tt:Source>" +
         "<tt:SimpleItemDescription Name=\"" + item + "\" Type=\"tt:ReferenceToken\"/></tt:Source>" +
         "</tt:MessageDescription></" + prefix + "DigitalInput>";
}

// Wraps `content` in a Trigger topic, named with or without `prefix` like Input.
std::string Trigger(const std::string& content, const std::string& prefix = "") {
  return "<" + prefix + "Trigger wstop:topic=\"true\">" + content + "</" + prefix + "Trigger>";
}

std::string Device(const std::string& content) {
  return "<tns1:Device wstop:topic=\"true\">" + content + "</tns1:Device>";
}

// A second child of Trigger, next to DigitalInput, whose message description is empty.
constexpr const char* kRelay = "<Relay wstop:topic=\"true\"><tt:MessageDescription/></Relay>";
// A Device child in another namespace with nothing under Trigger, used as a root that merges
// without touching the input.
constexpr const char* kVendor = "<tnsv:IO wstop:topic=\"true\"><tnsv:Port wstop:topic=\"true\"/></tnsv:IO>";

// The source item of the digital input's message description, "" for a default one.
std::string InputItem(const std::string& topics) {
  pugi::xml_document document;
  // The prefixes stay unbound; pugixml does not check namespaces, so the string still loads.
  const std::string xml = "<wstop:TopicSet>" + topics + "</wstop:TopicSet>";
  EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
  const MessageDescription& description =
      TopicSetType(document.document_element()).Device.Trigger.DigitalInput.MessageDescription;
  // An empty result covers both a topic set without the digital input and a description without a
  // source item, e.g. the "no Device root" row.
  if (description.Source.empty() || description.Source[0].SimpleItemDescription.empty()) return "";
  return description.Source[0].SimpleItemDescription[0].Name;
}

TEST(TopicSet, RootsMergeAndTheLastTopicOfOneRootWins) {
  const struct {
    const char* name;
    std::string topics;
    const char* item;
  } rows[] = {
      {"one root", Device(Trigger(Input("A"))), "A"},
      {"no Device root", "<tns1:VideoSource wstop:topic=\"true\"/>", ""},
      {"a second root with other topics keeps the input", Device(Trigger(Input("A"))) + Device(kVendor), "A"},
      {"the input in the second root", Device(kVendor) + Device(Trigger(Input("A"))), "A"},
      {"the input in both roots: the later one", Device(Trigger(Input("A"))) + Device(Trigger(Input("B"))), "B"},
      {"Trigger in both roots merges below it", Device(Trigger(Input("A"))) + Device(Trigger(kRelay)), "A"},
      {"DigitalInput in both roots merges below it",
       Device(Trigger(Input("A"))) + Device(Trigger("<DigitalInput wstop:topic=\"true\"><tnsv:X/></DigitalInput>")),
       "A"},
      {"prefixed and plain names are one topic",
       Device(Trigger(Input("A", "tns1:"), "tns1:")) + Device(Trigger(kRelay)) + Device(kVendor), "A"},
      {"two Triggers in one root: only the second counts", Device(Trigger(Input("A")) + Trigger(kRelay)), ""},
      {"two Triggers in one root, both with an input", Device(Trigger(Input("A")) + Trigger(Input("B"))), "B"},
      {"two inputs in one Trigger", Device(Trigger(Input("A") + Input("B"))), "B"},
      {"a later root merges with the last Trigger of the first",
       Device(Trigger(Input("A")) + Trigger(kRelay)) + Device(Trigger(Input("B"))), "B"},
      {"the last Trigger of the first root stays when the second root has none",
       Device(Trigger(kRelay) + Trigger(Input("A"))) + Device(kVendor), "A"},
      {"three roots, the middle one holds the input",
       Device(kVendor) + Device(Trigger(Input("A"))) + Device(Trigger(kRelay)), "A"},
  };
  // The row's name tags any failure, since all rows run in one test.
  for (const auto& row : rows) EXPECT_EQ(InputItem(row.topics), row.item) << row.name;
}

}  // namespace
}  // namespace onvif
