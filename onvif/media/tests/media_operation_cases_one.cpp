// The table-driven test rows of the operations with one value (see media_operation_rows.hpp).
#include "onvif/media/tests/media_operation_rows.hpp"

#define TEST_SELECT_NONE(...)
#define TEST_SELECT_ONE(...) __VA_ARGS__
#define TEST_SELECT_LIST(...)
#define TEST_CASES_FUNCTION OperationsWithOneValue
#include "onvif/media/tests/media_operation_cases.inc"
