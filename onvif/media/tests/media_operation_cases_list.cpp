// The table-driven test rows of the operations with a list (see media_operation_rows.hpp).
#include "onvif/media/tests/media_operation_rows.hpp"

namespace onvif::media {
namespace {

#define TEST_SELECT_NONE(...)
#define TEST_SELECT_ONE(...)
#define TEST_SELECT_LIST(...) __VA_ARGS__

#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) \
  TEST_SELECT_##Payload(TEST_OPERATION_CASE(Operation, Request, Payload __VA_OPT__(, ) __VA_ARGS__))
#include "onvif/media/operations.def"

}  // namespace

std::vector<OperationCase> OperationsWithList() {
  static constexpr OperationCase (*kRows[])() = {
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) TEST_SELECT_##Payload(&Case##Operation, )
#include "onvif/media/operations.def"
  };
  std::vector<OperationCase> cases;
  for (OperationCase (*row)() : kRows) cases.push_back(row());
  return cases;
}

}  // namespace onvif::media
