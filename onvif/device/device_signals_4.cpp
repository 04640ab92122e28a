// The operation signals of part 4 of the device operation table, instantiated once here.
#include "onvif/device/device_client.hpp"
#include "onvif/operation_signal_impl.hpp"

namespace onvif {
#define ONVIF_DEVICE_PART 4
#define ONVIF_DEVICE_OPERATION(Name, ...) template class OperationSignal<device::Name##Response>;
#include "onvif/device/operations.def"
}  // namespace onvif
