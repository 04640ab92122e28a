// The one instantiation of the recording client's links and of its construction (see recording_client.hpp).
#include "testing/recording_client.hpp"

namespace testing_support {

#define TAVORIN_NOTIFICATION(Name, ...) template struct Record##Name<LinkAt<kRecordingLink##Name - 1>::Type>;
#include "client/notifications/notifications.def"

RecordingClient::RecordingClient(boost::asio::io_context& io_context, const std::shared_ptr<lockscope::Mutex>& mutex)
    : RecordingClientBase(io_context, mutex) {}
RecordingClient::~RecordingClient() = default;

}  // namespace testing_support
