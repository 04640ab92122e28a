#pragma once
// The holder of the media client's 68 operation signals, member k for operation k, and the explicit
// instantiation declarations of OperationSignal on the media responses (the definitions are in
// media_signals_*.cpp, split by payload kind to keep each unit small). Threads: see
// operation_signal.hpp.
#include <memory>

#include "onvif/media/media_client.hpp"
#include "onvif/operation_signal.hpp"

#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) \
  extern template class ::onvif::OperationSignal<::onvif::media::Operation##Response>;
#include "onvif/media/operations.def"

namespace onvif::media {

struct MediaClient::Signals {
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) \
  std::unique_ptr<OperationSignal<Operation##Response>> Operation;
#include "onvif/media/operations.def"
};

}  // namespace onvif::media
