#pragma once
// Sample arguments for every parameter type of the device operations, so that tests can call any
// operation of the table with schema-valid arguments: CallWithSamples(&DeviceClient::XBody) and
// CallWithSamples(&DeviceClient::XFuture, client).
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "onvif/device/device_client.hpp"

namespace onvif_test {

template <class T>
struct SampleOf;

template <class T>
T Sample() {
  return SampleOf<T>::Make();
}

template <>
struct SampleOf<std::string> {
  static std::string Make() { return "token&1"; }
};
template <>
struct SampleOf<bool> {
  static bool Make() { return true; }
};
template <class T>
struct SampleOf<std::optional<T>> {
  static std::optional<T> Make() { return Sample<T>(); }
};
template <class T>
struct SampleOf<std::vector<T>> {
  static std::vector<T> Make() { return {Sample<T>(), Sample<T>()}; }
};
template <class E>
  requires onvif::SchemaEnum<E>
struct SampleOf<E> {
  static E Make() { return static_cast<E>(onvif::EnumTraits<E>::texts.size() - 1); }
};

template <class R, class... A>
auto CallWithSamples(R (*function)(A...)) {
  return function(Sample<std::decay_t<A>>()...);
}

template <class R, class C, class... A>
auto CallWithSamples(R (C::*function)(A...), C* object) {
  return (object->*function)(Sample<std::decay_t<A>>()...);
}

inline std::string BodyText(const std::string& body) { return body; }
inline std::string BodyText(const onvif::device::MtomBody& body) { return body.first; }

// A network interface configuration that only turns DHCP on for IPv4.
onvif::NetworkInterfaceSetConfiguration DhcpOnly();

}  // namespace onvif_test
