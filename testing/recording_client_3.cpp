// The recording client's links of unit 3 (see recording_client.hpp).
#include "testing/recording_client.hpp"

static_assert(3 < testing_support::kRecordingUnits);
#define TAVORIN_NOTIFICATION(Name, ...) TAVORIN_INSTANTIATE_RECORDING_LINK(Name, 3)
#include "client/notifications/notifications.def"
