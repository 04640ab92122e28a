#pragma once
// The payload children of the media tests' replies, by row of operations.def: the fake camera's
// answers and the payload counts that the table-driven tests expect follow from them.
#include <string>
#include <utility>

namespace onvif::media {

// The payload children a reply carries: one for a single value, two for a list.
#define TEST_CHILDREN_NONE() ""
#define TEST_CHILDREN_ONE(Type, member, Child) "<trt:" #Child " token=\"a\"/>"
#define TEST_CHILDREN_LIST(Type, member, Child) "<trt:" #Child " token=\"a\"/><trt:" #Child " token=\"b\"/>"

// The payload children of the reply to `operation`; null for an unknown operation.
inline const char* ReplyChildren(const std::string& operation) {
  static const std::pair<const char*, const char*> kRows[] = {
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) {#Operation, TEST_CHILDREN_##Payload(__VA_ARGS__)},
#include "onvif/media/operations.def"
  };
  for (const auto& [name, children] : kRows) {
    if (operation == name) return children;
  }
  return nullptr;
}

}  // namespace onvif::media
