// Every operation's round trip, unit 1 of kRoundTripUnits (see round_trip.hpp).
#include <gtest/gtest.h>

#include "client/connection/tests/round_trip.hpp"

TAVORIN_ROUND_TRIP_UNIT(1)
