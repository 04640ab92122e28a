// The registries' cancellation, unit 2 of kRowUnits (see registry_rows.hpp).
#include <gtest/gtest.h>

#include "client/connection/tests/registry_rows.hpp"

TAVORIN_REGISTRY_ROWS_UNIT(2)
