// The operation signals of the device operations without arguments, instantiated once here.
#include "onvif/device/device_client.hpp"
#include "onvif/operation_signal_impl.hpp"

namespace onvif {
#define ONVIF_DEVICE_INSTANTIATE_FIXED(Name) template class OperationSignal<device::Name##Response>;
#define ONVIF_DEVICE_INSTANTIATE_TEXT(Name)
#define ONVIF_DEVICE_INSTANTIATE_MTOM(Name)
#define ONVIF_DEVICE_OPERATION(Name, Authenticate, Element, Reported, Body, ...) ONVIF_DEVICE_INSTANTIATE_##Body(Name)
#include "onvif/device/operations.def"
}  // namespace onvif
