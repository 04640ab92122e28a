// The recording client's links of unit 1 (see recording_client.hpp).
#include "testing/recording_client.hpp"

static_assert(1 < testing_support::kRecordingUnits);
#define TAVORIN_NOTIFICATION(Name, ...) TAVORIN_INSTANTIATE_RECORDING_LINK(Name, 1)
#include "client/notifications/notifications.def"
