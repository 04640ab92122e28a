// The recording client's construction and destruction, and its links of unit 0 (see recording_client.hpp).
#include "testing/recording_client.hpp"

#define TAVORIN_NOTIFICATION(Name, ...) TAVORIN_INSTANTIATE_RECORDING_LINK(Name, 0)
#include "client/notifications/notifications.def"

namespace testing_support {

RecordingClient::RecordingClient(boost::asio::io_context& io_context, const std::shared_ptr<lockscope::Mutex>& mutex)
    : RecordingClientBase(io_context, mutex) {}
RecordingClient::~RecordingClient() = default;

}  // namespace testing_support
