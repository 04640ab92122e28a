#pragma once
// The device client's 80 operation signals, one per row of operations.def. Only the client's own
// units and the tests that look at the signals need them (threading rules: see
// operation_signal.hpp).
// The signals are instantiated explicitly in device_signals_*.cpp, the only units that see the
// member definitions (operation_signal_impl.hpp), so no other unit can instantiate them implicitly;
// extern template declarations here would only add the cost of instantiating all 80 classes in
// every unit that includes this header.
#include <memory>

#include "onvif/device/device_client.hpp"
#include "onvif/operation_signal.hpp"

namespace onvif::device {

struct DeviceSignals {
  // Creates every signal for `client` (device_client.cpp).
  explicit DeviceSignals(const std::shared_ptr<Client>& client);
  // Cancels what each signal still holds, in table order.
  void Destroy();

#define ONVIF_DEVICE_OPERATION(Name, ...) std::unique_ptr<OperationSignal<Name##Response>> Name;
#include "onvif/device/operations.def"
};

}  // namespace onvif::device
