// The one instantiation of the recording client's links (see recording_client.hpp).
#include "testing/recording_client.hpp"

namespace testing_support {

#define TAVORIN_NOTIFICATION(Name, ...) template struct Record##Name<LinkAt<kRecordingLink##Name - 1>::Type>;
#include "client/notifications/notifications.def"

}  // namespace testing_support
