// The operation signals of the event client, instantiated once here.
#include "onvif/event/event_client.hpp"
#include "onvif/operation_signal_impl.hpp"

namespace onvif {
#define ONVIF_EVENT_OPERATION(Name, ...) template class OperationSignal<event::Name##Response>;
#include "onvif/event/operations.def"
}  // namespace onvif
