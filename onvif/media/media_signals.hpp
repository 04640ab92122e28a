#pragma once
// MediaSignals (MediaClient::Signals), the holder of the 68 operation signals, and the reply readers of the rows:
// for the client's own units and for tests that look at the signals. Callers of the client do not
// need it, so its signal classes stay out of media_client.hpp. Threads: see media_client_class.hpp.
//
// No extern template here: the members of OperationSignal are defined only in the media units
// (operation_signal_impl.hpp), each of which instantiates the signals of its own rows explicitly;
// everywhere else they are only declared, so nothing is instantiated twice.
#include <cstdint>
#include <memory>

#include <boost/asio/ip/address.hpp>
#include <pugixml.hpp>

#include "onvif/media/media_client_class.hpp"
#include "onvif/operation_signal.hpp"

namespace onvif::media {

// Member k for operation k.
struct MediaSignals {
  // Creates every signal for `client` (media_client.cpp).
  explicit MediaSignals(const std::shared_ptr<Client>& client);
  // Cancels what each signal still holds, in table order.
  void Destroy();

#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) \
  std::unique_ptr<OperationSignal<Operation##Response>> Operation;
#include "onvif/media/operations.def"
};

namespace unit {

// Completes the request `handle` of each operation with the values read from its response element;
// defined in the operation's unit (media_unit.inc), where its response class is complete, so that
// HandleResponse needs none of them.
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)                               \
  void Reply##Operation(MediaClient::Signals& signals, RequestHandle handle,                  \
                        const boost::asio::ip::address& localAddress, std::int64_t latencyMs, \
                        const pugi::xml_node& response);
#include "onvif/media/operations.def"

}  // namespace unit

}  // namespace onvif::media
