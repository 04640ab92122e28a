#pragma once
// The device client's 80 operation signals, one per row of operations.def. Only the client's own
// units and the tests that look at the signals need them (threading rules: see
// operation_signal.hpp); the signals are instantiated once, in device_signals_*.cpp.
#include <memory>

#include "onvif/device/device_client.hpp"
#include "onvif/operation_signal.hpp"

namespace onvif::device {

struct DeviceClient::Signals {
#define ONVIF_DEVICE_OPERATION(Name, ...) std::unique_ptr<OperationSignal<Name##Response>> Name;
#include "onvif/device/operations.def"
};

}  // namespace onvif::device

namespace onvif {
#define ONVIF_DEVICE_OPERATION(Name, ...) extern template class OperationSignal<device::Name##Response>;
#include "onvif/device/operations.def"
}  // namespace onvif
