/*
 * Defines the constructor shared by the 68 responses. It keeps the client, cast to MediaClient,
 * together with the local address, the latency and the message.
 */
#include "onvif/media/media_responses.hpp"

#include "onvif/media/media_client.hpp"

namespace onvif::media {

MediaResponse::MediaResponse(const std::shared_ptr<Client>& client, const boost::asio::ip::address& localEndpoint,
                             std::int64_t latencyMs, const std::string& message)
    : client_(std::static_pointer_cast<MediaClient>(client)),
      localendpoint_(localEndpoint),
      latency_(latencyMs),
      message_(message) {}

}  // namespace onvif::media
