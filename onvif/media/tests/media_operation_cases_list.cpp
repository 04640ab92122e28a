// The table-driven test rows of the operations with a list (see media_operation_rows.hpp).
#include "onvif/media/tests/media_operation_rows.hpp"

#define TEST_SELECT_NONE(...)
#define TEST_SELECT_ONE(...)
#define TEST_SELECT_LIST(...) __VA_ARGS__
#define TEST_CASES_FUNCTION OperationsWithList
#include "onvif/media/tests/media_operation_cases.inc"
