// The media instances of OperationSignal whose responses carry one optional value.
#include "onvif/media/media_client.hpp"
#include "onvif/operation_signal_impl.hpp"

#define ONVIF_MEDIA_INSTANTIATE_ONE(Operation) template class ::onvif::OperationSignal<::onvif::media::Operation##Response>;
#define ONVIF_MEDIA_INSTANTIATE_NONE(Operation)
#define ONVIF_MEDIA_INSTANTIATE_LIST(Operation)
#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...) ONVIF_MEDIA_INSTANTIATE_##Payload(Operation)
#include "onvif/media/operations.def"
