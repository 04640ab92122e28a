#pragma once
// Private to the device client's units (device_signals_*.cpp): each instantiates the signals of one
// part of operations.def and defines the three call styles of its operations, which keeps every
// compile unit small. A unit defines ONVIF_DEVICE_PART and then includes device_unit.inc.
#include <future>
#include <utility>

#include "onvif/device/device_signals.hpp"
#include "onvif/operation_signal_impl.hpp"

#define ONVIF_DEVICE_ENTRY_POINTS(Name, Params, Args)                                                   \
  void DeviceClient::Name Params { Dispatch(signals_, &Signals::Name, ToService(Name##Body Args)); }    \
  Connection DeviceClient::Name##Callback ONVIF_CALLBACK_PARAMS(Name##Response, Params) {               \
    return DispatchCallback(signals_, &Signals::Name, ToService(Name##Body Args), std::move(callback)); \
  }                                                                                                     \
  std::future<Name##Response> DeviceClient::Name##Future Params {                                       \
    return DispatchFuture(signals_, &Signals::Name, ToService(Name##Body Args));                        \
  }
