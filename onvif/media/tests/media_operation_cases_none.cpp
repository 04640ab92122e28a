// The table-driven test rows of the operations without payload (see media_operation_rows.hpp).
#include "onvif/media/tests/media_operation_rows.hpp"

#define TEST_SELECT_NONE(...) __VA_ARGS__
#define TEST_SELECT_ONE(...)
#define TEST_SELECT_LIST(...)
#define TEST_CASES_FUNCTION OperationsWithoutPayload
#include "onvif/media/tests/media_operation_cases.inc"
