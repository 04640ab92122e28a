// The recording client's links of unit 2 (see recording_client.hpp).
#include "testing/recording_client.hpp"

static_assert(2 < testing_support::kRecordingUnits);
#define TAVORIN_NOTIFICATION(Name, ...) TAVORIN_INSTANTIATE_RECORDING_LINK(Name, 2)
#include "client/notifications/notifications.def"
